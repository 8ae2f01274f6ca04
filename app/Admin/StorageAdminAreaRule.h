// Buckets & Keys as an area: create and delete buckets, manage access keys. A browser offers it
// where its listing speaks S3; the sidebar for a supported S3 connection that isn't this
// computer. A Garage connection has its own administration instead.
#pragma once

#include "Browser/Area.h"

namespace vfsapp {

class StorageAdminAreaRule : public Area {
 public:
  static inline const QString kId = QStringLiteral("storage");
  static inline const QString kOpen = QStringLiteral("open");

  QString id() const override { return kId; }
  QList<AreaCommand> commands() const override {
    AreaCommand open;
    open.id = kOpen;
    open.title = QStringLiteral("Buckets & Keys");
    open.glyph = QStringLiteral("key.viewfinder");
    open.help = QStringLiteral("Buckets & Keys: create and delete buckets, and manage access keys");
    open.toolbar = true;
    open.sidebarTitle = QStringLiteral("Buckets & Keys\u2026");
    return {open};
  }
  bool appliesTo(const ConnectionItem& connection,
                 const std::optional<ShownFolder>& folder) const override {
    if (connection.admin == QStringLiteral("garage")) return false;
    if (folder) return folder->s3;
    return connection.backend == QLatin1String("s3") && connection.supported &&
           connection.source != QLatin1String("local");
  }
};

}  // namespace vfsapp
