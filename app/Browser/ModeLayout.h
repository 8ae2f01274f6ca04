// The arithmetic of the browser's view modes, free of widgets: how many columns the icon grid
// has, what the gallery shows and where its arrow keys go, which folders the columns show and
// which file their preview column shows.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "Records/Listing.h"

namespace vfsapp::ModeLayout {

// ---- icon grid ----
inline constexpr int kGridMargin = 14;
inline constexpr int kGridSpacing = 8;
inline constexpr int kGridRowSpacing = 10;
inline constexpr int kCellMin = 108;
inline constexpr int kCellMax = 140;
inline constexpr int kGridThumb = 64;

struct GridColumns {
  int count = 1;
  int width = kCellMin;
  bool operator==(const GridColumns&) const = default;
};
// The columns of a grid `width` points wide: as many of at least 108 points as fit (8 between
// them, 14 of margin on each side), sharing the width, none wider than 140.
GridColumns gridColumns(int width);

// ---- gallery ----
inline constexpr int kGalleryPreview = 640;
inline constexpr int kStripHeight = 92;
// The current entry: the first shown entry whose path is selected.
std::optional<qsizetype> galleryCurrent(const QList<Entry>& shown, const QSet<QString>& selection);
// The selection after an arrow step of `offset`, clamped to the list; none when the list is empty.
std::optional<QSet<QString>> galleryStep(const QList<Entry>& shown, const QSet<QString>& selection,
                                         int offset);
// The selection the gallery starts with: the first entry when nothing shown is selected; none
// when the selection stays.
std::optional<QSet<QString>> galleryStart(const QList<Entry>& shown,
                                          const QSet<QString>& selection);
// The details line: kind, size (files only; "—" when negative) and date, joined by " — ".
QString galleryDetails(const Entry& entry);

// ---- columns ----
inline constexpr int kColumnWidth = 240;
inline constexpr int kPreviewWidth = 280;
inline constexpr int kPreviewThumb = 220;
// Two paths are the same when equal after every "/" at both ends is removed.
bool samePath(const QString& a, const QString& b);
// The folder of each column, from `root` down to `path`: `path` alone when it is `root` or
// doesn't begin with it.
QStringList columnChain(const QString& root, const QString& path);
// The file of the preview column: the first entry of `current` (listing order) whose path is
// selected, when exactly one path is selected and it is a file.
std::optional<Entry> previewItem(const QSet<QString>& selection,
                                 const std::optional<Listing>& current);

}  // namespace vfsapp::ModeLayout
