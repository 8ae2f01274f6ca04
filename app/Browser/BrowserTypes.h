// The browser's small shared vocabulary: view modes, sort keys, the view settings read from a
// folder's .DS_Store file, a move waiting for confirmation and the prompt identity of a sheet.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "Records/Listing.h"

namespace vfsapp {

enum class ViewMode { Icons, List, Columns, Gallery };
enum class SortKey { None, Name, Kind, Modified, Size };

inline QString rawValue(ViewMode m) {
  switch (m) {
    case ViewMode::Icons:
      return QStringLiteral("icons");
    case ViewMode::List:
      return QStringLiteral("list");
    case ViewMode::Columns:
      return QStringLiteral("columns");
    case ViewMode::Gallery:
      return QStringLiteral("gallery");
  }
  return QStringLiteral("list");
}
inline QString rawValue(SortKey k) {
  switch (k) {
    case SortKey::None:
      return QStringLiteral("none");
    case SortKey::Name:
      return QStringLiteral("name");
    case SortKey::Kind:
      return QStringLiteral("kind");
    case SortKey::Modified:
      return QStringLiteral("modified");
    case SortKey::Size:
      return QStringLiteral("size");
  }
  return QStringLiteral("name");
}
// The case a raw value names, exact text; none for any other text.
inline std::optional<ViewMode> viewModeFromRaw(const QString& raw) {
  for (ViewMode m : {ViewMode::Icons, ViewMode::List, ViewMode::Columns, ViewMode::Gallery})
    if (rawValue(m) == raw) return m;
  return std::nullopt;
}
inline std::optional<SortKey> sortKeyFromRaw(const QString& raw) {
  for (SortKey k : {SortKey::None, SortKey::Name, SortKey::Kind, SortKey::Modified, SortKey::Size})
    if (rawValue(k) == raw) return k;
  return std::nullopt;
}

// View mode, sort key and direction of one folder as the file manager saved them in its
// .DS_Store file; each may be missing.
struct FinderView {
  std::optional<ViewMode> mode;
  std::optional<SortKey> sort;
  std::optional<bool> ascending;
  bool operator==(const FinderView&) const = default;
};

// Items dropped on a folder of the same connection, waiting for the user's confirmation.
struct PendingMove {
  QStringList paths;    // the paths to move
  QString destination;  // the folder to move them into
  QList<Entry> known;   // the listed entries among them
  QString identity() const { return destination + QLatin1Char('|') + paths.join(QLatin1Char('|')); }
  bool operator==(const PendingMove&) const = default;
};

}  // namespace vfsapp
