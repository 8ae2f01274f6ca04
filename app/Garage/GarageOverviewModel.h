// The cluster overview of the Garage administration sheet: the health, then (only once the health
// answered) the status with its nodes, and the first failure. Read-only; loaded each time the pane
// comes on screen. The load is tied to the model: a model that goes cancels it, and no reply
// touches it afterwards. Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "Client/CallHandle.h"
#include "Garage/GarageAPI.h"

namespace vfsapp::garage {

class GarageOverviewModel : public QObject {
  Q_OBJECT

 public:
  explicit GarageOverviewModel(GarageAPI admin, QObject* parent = nullptr);

  // GetClusterHealth, then GetClusterStatus when the health came; a failed health asks nothing
  // more.
  void load();

  const std::optional<GHealth>& health() const { return m_health; }
  const std::optional<GStatus>& status() const { return m_status; }
  const std::optional<QString>& error() const { return m_error; }
  bool loading() const { return m_loading; }

  // The health word with each word's first letter upper case, the rest lower case.
  static QString statusTitle(const QString& status);
  // Whether the status is exactly "healthy".
  static bool healthy(const QString& status) { return status == QLatin1String("healthy"); }
  // "<a> of <b>", plain decimal integers.
  static QString figure(qint64 a, qint64 b);
  // "Nodes · layout version <n>".
  static QString nodesHeading(qint64 layoutVersion);
  // The address and the version present, joined by " · "; empty when neither is.
  static QString addressText(const GNode& node);

  // What a node card shows under its first line.
  struct Disk {
    enum Kind { Bar, NoRole, Nothing } kind = Nothing;
    double fraction = 0;  // used ÷ total, unclamped
    QString text;         // "<free> free of <total> on the data disk[ · capacity <c>]"
  };
  static Disk disk(const GNode& node);
  static QString noRoleWarning();

 Q_SIGNALS:
  void changed();

 private:
  GarageAPI m_admin;
  std::optional<GHealth> m_health;
  std::optional<GStatus> m_status;
  std::optional<QString> m_error;
  bool m_loading = false;
  CallHandle m_call;
};

}  // namespace vfsapp::garage
