// The disk tools as an area: disk usage and cleanup of this computer or of an SFTP server. The
// browser's toolbar offers them; the sidebar doesn't.
#pragma once

#include "Browser/Area.h"

namespace vfsapp {

class DiskAreaRule : public Area {
 public:
  static inline const QString kId = QStringLiteral("disk");
  static inline const QString kOpen = QStringLiteral("open");

  QString id() const override { return kId; }
  QList<AreaCommand> commands() const override {
    AreaCommand open;
    open.id = kOpen;
    open.title = QStringLiteral("Disk");
    open.glyph = QStringLiteral("sparkles");
    open.help = QStringLiteral("Disk usage and cleanup");
    open.toolbar = true;
    return {open};
  }
  bool appliesTo(const ConnectionItem& connection,
                 const std::optional<ShownFolder>&) const override {
    return connection.id == QLatin1String("local") || connection.backend == QLatin1String("sftp");
  }
};

}  // namespace vfsapp
