// What travels when browser items are dragged, what a drop on the browser takes, and what a
// paste in the browser does.
//
// Browser items travel under a MIME type of our own, never as plain text, and a drop moves them
// only when this application started the drag: text that another program offers (even one that
// reads like a move) is never a move. Files dragged in from other programs arrive as their URL
// list, whatever text comes with them.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>
#include <variant>

#include "Records/Clipboard.h"
#include "Records/Listing.h"

class QDropEvent;
class QMimeData;

namespace vfsapp {

// The MIME type of dragged browser items; its data is the move text, UTF-8.
inline const QString kMoveMimeType = QStringLiteral("application/x-vantrelfs-move");

// The text a dragged entry carries: the move text of the dragged set (the whole selection when
// the entry is selected, else the entry alone), buckets left out; empty when nothing can be
// dragged (a bucket, or a selection of buckets only).
QString dragPayload(const QString& connection, const Entry& dragged, const QSet<QString>& selection,
                    const QList<Entry>& selectedEntries);
// Why the dragged set can't travel, as the message to show: a name holding a line break would
// split into two paths of the move text. Empty when it can.
QString dragRefusal(const Entry& dragged, const QSet<QString>& selection,
                    const QList<Entry>& selectedEntries);
// The data of a drag that carries `payload` (under kMoveMimeType only).
QMimeData* moveMimeData(const QString& payload);
// The move text of a drag or drop: only for a drag that this application started and that
// carries kMoveMimeType; none for anything else (plain text from any program included).
std::optional<QString> dropMoveText(const QDropEvent& event);
// The local files of a drag from another program (its URL list, text alongside ignored); none
// for a drag of browser items or one without local files.
QList<QUrl> dropFiles(const QDropEvent& event);
// Takes a drag or drop of files from another program (enter, move or drop event) as the copy it
// becomes: the program is told Copy, never Move, which would have a program that deletes on Move
// remove the user's originals while the upload may still fail. A program that offers only Move
// is refused. True when taken.
bool acceptFilesAsCopy(QDropEvent& event);

// A paste in the browser: the application's own clipboard when it holds items (whatever the
// system clipboard holds), else the local files on the system clipboard, uploaded.
struct PasteClipboard {};  // AppState::paste into the folder shown
struct PasteFiles {
  QList<QUrl> files;
};
using PasteChoice = std::variant<std::monostate, PasteClipboard, PasteFiles>;
PasteChoice pasteChoice(const std::optional<Clipboard>& clipboard, const QList<QUrl>& systemUrls);

// The local files among dropped or pasted links, in order; others (web links) are skipped.
QList<QUrl> localFiles(const QList<QUrl>& urls);

}  // namespace vfsapp

namespace vfsapp {

// Copy and Cut: the clipboard that the entries make (their paths in the given order); none for
// no entries, which leaves the clipboard as it was.
std::optional<Clipboard> clipboardFor(const QString& connection, const QList<Entry>& entries,
                                      bool move);

}  // namespace vfsapp
