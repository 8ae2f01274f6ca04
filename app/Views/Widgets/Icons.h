// Icons of listed entries: folders and buckets tinted with the accent colour, files by the icon
// of their extension's type. Each key is computed once and kept for the whole run.
#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <optional>

#include "Records/Listing.h"

namespace vfsapp::Icons {

// The cache key of an entry under an accent choice: "<bucket><accent>" or "<dir><accent>" for
// folders, else the lower-case extension of the name ("" when it has none).
QString key(const Entry& entry, const QString& accent);
// The entry's icon under the shared accent store's choice.
QIcon icon(const Entry& entry);
// The folder icon, tinted with `tint` when one is given.
QIcon folder(std::optional<QColor> tint);
// How many icons the cache holds (tests).
qsizetype cacheSize();

}  // namespace vfsapp::Icons
