// What travels when browser items are dragged, and what a paste in the browser does.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>
#include <variant>

#include "App/Clipboard.h"
#include "Records/Listing.h"

namespace vfsapp {

// The text a dragged entry carries: the move text of the dragged set (the whole selection when
// the entry is selected, else the entry alone), buckets left out; empty when nothing can be
// dragged (a bucket, or a selection of buckets only).
QString dragPayload(const QString& connection, const Entry& dragged, const QSet<QString>& selection,
                    const QList<Entry>& selectedEntries);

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
