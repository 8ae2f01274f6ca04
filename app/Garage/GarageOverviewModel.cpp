/*
 * Fetches cluster health and then status in a chain of two calls, and turns node data into the
 * texts and bar values of the overview. Both steps store their handle in the same member, so a new
 * load() cancels whichever is running. Views follow along through changed(), emitted after each
 * reply that wasn't cancelled.
 */
#include "Garage/GarageOverviewModel.h"

#include "Helpers/Formats.h"

namespace vfsapp::garage {

GarageOverviewModel::GarageOverviewModel(GarageAPI admin, QObject* parent)
    : QObject(parent), m_admin(std::move(admin)) {}

void GarageOverviewModel::load() {
  m_call.cancel();
  m_loading = true;
  m_call = api::garage::getClusterHealth<std::optional<GHealth>>(
      m_admin.engine(), m_admin.connection(), this, [this](Reply<std::optional<GHealth>> health) {
        if (health.cancelled()) return;
        if (!health.ok()) {
          m_loading = false;
          m_error = health.error().description();
          Q_EMIT changed();
          return;
        }
        // Published at once, so the health can show while the status is still loading; m_loading
        // stays true until the second reply.
        m_health = health.value();
        Q_EMIT changed();
        m_call = api::garage::getClusterStatus<std::optional<GStatus>>(
            m_admin.engine(), m_admin.connection(), this,
            [this](Reply<std::optional<GStatus>> status) {
              if (status.cancelled()) return;
              m_loading = false;
              if (status.ok())
                m_status = status.value();
              else
                m_error = status.error().description();
              Q_EMIT changed();
            });
      });
}

// A new word starts after white space alone: "NOT-ready yet" becomes "Not-ready Yet".
QString GarageOverviewModel::statusTitle(const QString& status) {
  QString out = status.toLower();
  bool start = true;
  for (QChar& c : out) {
    if (start && c.isLetter()) c = c.toUpper();
    start = c.isSpace();
  }
  return out;
}

QString GarageOverviewModel::figure(qint64 a, qint64 b) {
  return QStringLiteral("%1 of %2").arg(a).arg(b);
}

QString GarageOverviewModel::nodesHeading(qint64 layoutVersion) {
  return QStringLiteral("Nodes · layout version %1").arg(layoutVersion);
}

// Collecting the parts first avoids a stray separator when one is absent.
QString GarageOverviewModel::addressText(const GNode& node) {
  QStringList parts;
  if (node.addr) parts << *node.addr;
  if (node.garageVersion) parts << *node.garageVersion;
  return parts.join(QStringLiteral(" · "));
}

// A usable partition takes precedence, so a node with one gets the bar even without a role. A node
// with a role but no usable partition keeps the default, Nothing.
GarageOverviewModel::Disk GarageOverviewModel::disk(const GNode& node) {
  Disk d;
  // A total of zero would make the division below meaningless.
  if (node.dataPartition && node.dataPartition->total > 0) {
    const GPartition& p = *node.dataPartition;
    d.kind = Disk::Bar;
    // Used share, not free share: total 100 with 25 available gives 0.75.
    d.fraction = double(p.total - p.available) / double(p.total);
    d.text = QStringLiteral("%1 free of %2 on the data disk")
                 .arg(Fmt::bytes(p.available), Fmt::bytes(p.total));
    if (node.role && node.role->capacity)
      d.text += QStringLiteral(" · capacity %1").arg(Fmt::bytes(*node.role->capacity));
  } else if (!node.role) {
    d.kind = Disk::NoRole;
    d.text = noRoleWarning();
  }
  return d;
}

QString GarageOverviewModel::noRoleWarning() {
  return QStringLiteral("No role in the layout: this node stores nothing yet.");
}

}  // namespace vfsapp::garage
