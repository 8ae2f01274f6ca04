// What the disk tools know about one connection. AppState keeps one per connection id for the
// whole run; the disk tools view fills it (volumes, sweep, home-folder sizes). Creation starts
// no work and cannot fail.
#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "Client/Timestamp.h"

namespace vfsapp {

class DiskScan : public QObject {
  Q_OBJECT

 public:
  explicit DiskScan(QString connection, QObject* parent = nullptr)
      : QObject(parent), m_connection(std::move(connection)) {}

  const QString& connection() const { return m_connection; }
  bool scanning() const { return m_scanning; }
  bool measuringHome() const { return m_measuringHome; }
  const std::optional<QString>& error() const { return m_error; }
  const std::optional<Timestamp>& scannedAt() const { return m_scannedAt; }

 private:
  QString m_connection;
  bool m_scanning = false;
  bool m_measuringHome = false;
  std::optional<QString> m_error;
  std::optional<Timestamp> m_scannedAt;
};

}  // namespace vfsapp
