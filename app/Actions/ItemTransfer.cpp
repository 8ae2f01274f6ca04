/*
 * Decides what a drag carries, how a drop is read and what a paste means, without starting a
 * transfer itself. On the way out, dragPayload() consults dragRefusal() before it encodes paths,
 * and moveMimeData() wraps the text. On the way in, kMoveMimeType separates the two kinds of drop:
 * dropMoveText() requires it and dropFiles() rejects it, so no drop is taken as both.
 */
#include "Actions/ItemTransfer.h"

#include <QDropEvent>
#include <QMimeData>

#include "Browser/MovePayload.h"

namespace vfsapp {

namespace {

// The set a drag of `dragged` carries: the selection when the entry is part of it, else the
// entry alone; buckets never travel.
QList<Entry> draggedSet(const Entry& dragged, const QSet<QString>& selection,
                        const QList<Entry>& selectedEntries) {
  QList<Entry> out;
  if (dragged.isBucket.value_or(false)) return out;
  for (const Entry& e : selection.contains(dragged.path) ? selectedEntries : QList<Entry>{dragged})
    if (!e.isBucket.value_or(false)) out << e;
  return out;
}

bool breaksLines(const QString& text) {
  return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

}  // namespace

QString dragPayload(const QString& connection, const Entry& dragged, const QSet<QString>& selection,
                    const QList<Entry>& selectedEntries) {
  // An empty payload has two causes, which dragRefusal() tells apart: its message means a line
  // break, while no message means that there were only buckets to drag.
  if (!dragRefusal(dragged, selection, selectedEntries).isEmpty()) return {};
  QStringList paths;
  for (const Entry& e : draggedSet(dragged, selection, selectedEntries)) paths << e.path;
  if (paths.isEmpty()) return {};
  return MovePayload::encode(connection, paths);
}

QString dragRefusal(const Entry& dragged, const QSet<QString>& selection,
                    const QList<Entry>& selectedEntries) {
  for (const Entry& e : draggedSet(dragged, selection, selectedEntries))
    if (breaksLines(e.path) || breaksLines(e.name)) {
      QString shown = e.name;
      // Line breaks become visible escapes, so the name stays on one line of the message.
      shown.replace(QLatin1Char('\n'), QStringLiteral("\\n"))
          .replace(QLatin1Char('\r'), QStringLiteral("\\r"));
      return QStringLiteral(
                 "\u201C%1\u201D can't be dragged: its name holds a line break. "
                 "Use Cut and Paste to move it.")
          .arg(shown);
    }
  return {};
}

// The object has no parent, so it belongs to the caller until something such as
// QDrag::setMimeData() takes it over.
QMimeData* moveMimeData(const QString& payload) {
  auto* data = new QMimeData;
  data->setData(kMoveMimeType, payload.toUtf8());
  return data;
}

std::optional<QString> dropMoveText(const QDropEvent& event) {
  const QMimeData* data = event.mimeData();
  // source() is null for a drag begun in another application, so the type alone isn't enough.
  if (!event.source() || !data || !data->hasFormat(kMoveMimeType)) return std::nullopt;
  return QString::fromUtf8(data->data(kMoveMimeType));
}

QList<QUrl> dropFiles(const QDropEvent& event) {
  const QMimeData* data = event.mimeData();
  if (!data || data->hasFormat(kMoveMimeType) || !data->hasUrls()) return {};
  return localFiles(data->urls());
}

bool acceptFilesAsCopy(QDropEvent& event) {
  if (!(event.possibleActions() & Qt::CopyAction)) {
    event.ignore();
    return false;
  }
  // accept() keeps the action set here; acceptProposedAction() would put back the proposed one,
  // which may be Move.
  event.setDropAction(Qt::CopyAction);
  event.accept();
  return true;
}

QList<QUrl> localFiles(const QList<QUrl>& urls) {
  QList<QUrl> out;
  for (const QUrl& url : urls)
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) out << url;
  return out;
}

PasteChoice pasteChoice(const std::optional<Clipboard>& clipboard, const QList<QUrl>& systemUrls) {
  // Only the presence of a clipboard counts; the system's links are then not looked at.
  if (clipboard) return PasteClipboard{};
  QList<QUrl> files = localFiles(systemUrls);
  if (files.isEmpty()) return std::monostate{};
  return PasteFiles{std::move(files)};
}

}  // namespace vfsapp

namespace vfsapp {

// Unlike a drag, this doesn't filter out buckets: each entry's path goes in.
std::optional<Clipboard> clipboardFor(const QString& connection, const QList<Entry>& entries,
                                      bool move) {
  if (entries.isEmpty()) return std::nullopt;
  Clipboard c{connection, {}, move};
  for (const Entry& e : entries) c.paths << e.path;
  return c;
}

}  // namespace vfsapp
