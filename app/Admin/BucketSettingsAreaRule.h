// Bucket settings as an area: CORS, lifecycle, policy and versioning of one bucket. A browser
// offers it inside a bucket of S3 storage (the item menu of a bucket as well); the sidebar never.
#pragma once

#include "Browser/Area.h"

namespace vfsapp {

class BucketSettingsAreaRule : public Area {
 public:
  static inline const QString kId = QStringLiteral("bucketSettings");
  // The argument names the bucket.
  static inline const QString kOpen = QStringLiteral("open");

  QString id() const override { return kId; }
  QList<AreaCommand> commands() const override {
    AreaCommand open;
    open.id = kOpen;
    open.title = QStringLiteral("Bucket Settings");
    open.glyph = QStringLiteral("slider.horizontal.3");
    open.help = QStringLiteral("Bucket Settings: CORS, lifecycle, policy and versioning");
    open.toolbar = true;
    return {open};
  }
  bool appliesTo(const ConnectionItem&, const std::optional<ShownFolder>& folder) const override {
    return folder && folder->s3 && folder->bucket.has_value();
  }
};

}  // namespace vfsapp
