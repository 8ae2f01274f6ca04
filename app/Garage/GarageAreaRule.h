// Garage administration as an area: buckets, keys and the cluster of a Garage that the engine
// reaches through its admin API. It applies to a connection with that API, in a browser and in
// the sidebar alike.
#pragma once

#include "Browser/Area.h"

namespace vfsapp {

class GarageAreaRule : public Area {
 public:
  static inline const QString kId = QStringLiteral("garage");
  static inline const QString kOpen = QStringLiteral("open");

  QString id() const override { return kId; }
  QList<AreaCommand> commands() const override {
    AreaCommand open;
    open.id = kOpen;
    open.title = QStringLiteral("Garage");
    open.glyph = QStringLiteral("server.rack");
    open.help = QStringLiteral("Manage this Garage: buckets, keys and cluster");
    open.toolbar = true;
    open.sidebarTitle = QStringLiteral("Manage Garage\u2026");
    return {open};
  }
  bool appliesTo(const ConnectionItem& connection,
                 const std::optional<ShownFolder>&) const override {
    return connection.admin == QStringLiteral("garage");
  }
};

}  // namespace vfsapp
