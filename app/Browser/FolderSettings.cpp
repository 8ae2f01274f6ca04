/*
 * Finds the .DS_Store bytes that describe a folder, on disk or in a fetched copy, and has them
 * parsed under the matching record name. Both ways go through one size-capped read, and an
 * unreadable or oversized file gives no settings instead of an error.
 */
#include "Browser/FolderSettings.h"

#include <QFile>

#include "Browser/DsStore.h"
#include "Browser/PathRules.h"

namespace vfsapp::FolderSettings {

namespace {

// The bytes of a file no larger than kMaxBytes; none when it can't be read or is larger.
std::optional<QByteArray> readSmall(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  if (f.size() > kMaxBytes - 1) return std::nullopt;
  // The file can grow after the check above, so the read is capped too: getting 1,048,576 bytes
  // back means it exceeds the 1,048,575 accepted.
  QByteArray bytes = f.read(kMaxBytes);
  if (bytes.size() > kMaxBytes - 1) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<FinderView> decode(const QByteArray& bytes, const QString& name) {
  return DsStore::folderView(bytes, name);
}

std::optional<FinderView> readLocal(const QString& folder) {
  if (auto own = readSmall(PathRules::join(folder, QStringLiteral(".DS_Store")))) {
    // A file that is bad or holds nothing for "." falls through to the enclosing folder's.
    if (auto view = decode(*own, QStringLiteral("."))) return view;
  }
  const auto parent = PathRules::parentOf(folder, true);
  if (!parent) return std::nullopt;
  if (auto enclosing = readSmall(PathRules::join(*parent, QStringLiteral(".DS_Store"))))
    return decode(*enclosing, PathRules::lastComponent(folder));
  return std::nullopt;
}

std::optional<FetchParams> fetchRequest(const QString& connection, const Listing& listing) {
  for (const Entry& e : listing.entries) {
    if (e.name != QLatin1String(".DS_Store") || e.isDir) continue;
    if (e.size > kMaxBytes - 1) return std::nullopt;
    return FetchParams{connection, e.path, kMaxBytes};
  }
  return std::nullopt;
}

std::optional<FinderView> readFetched(const QString& localPath) {
  if (auto bytes = readSmall(localPath)) return decode(*bytes, QStringLiteral("."));
  return std::nullopt;
}

}  // namespace vfsapp::FolderSettings
