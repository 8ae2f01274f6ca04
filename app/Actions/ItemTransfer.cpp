#include "Actions/ItemTransfer.h"

#include "Browser/MovePayload.h"

namespace vfsapp {

QString dragPayload(const QString& connection, const Entry& dragged, const QSet<QString>& selection,
                    const QList<Entry>& selectedEntries) {
  if (dragged.isBucket.value_or(false)) return {};
  const QList<Entry> set =
      selection.contains(dragged.path) ? selectedEntries : QList<Entry>{dragged};
  QStringList paths;
  for (const Entry& e : set)
    if (!e.isBucket.value_or(false)) paths << e.path;
  if (paths.isEmpty()) return {};
  return MovePayload::encode(connection, paths);
}

QList<QUrl> localFiles(const QList<QUrl>& urls) {
  QList<QUrl> out;
  for (const QUrl& url : urls)
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) out << url;
  return out;
}

PasteChoice pasteChoice(const std::optional<Clipboard>& clipboard, const QList<QUrl>& systemUrls) {
  if (clipboard) return PasteClipboard{};
  QList<QUrl> files = localFiles(systemUrls);
  if (files.isEmpty()) return std::monostate{};
  return PasteFiles{std::move(files)};
}

}  // namespace vfsapp

namespace vfsapp {

std::optional<Clipboard> clipboardFor(const QString& connection, const QList<Entry>& entries,
                                      bool move) {
  if (entries.isEmpty()) return std::nullopt;
  Clipboard c{connection, {}, move};
  for (const Entry& e : entries) c.paths << e.path;
  return c;
}

}  // namespace vfsapp
