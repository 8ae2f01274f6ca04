// The application's in-process notifications. "VantrelFS.newConnection" asks the main window's
// root view to open the connection editor for a new connection; posting it with no window open
// reaches nobody.
#pragma once

#include <QObject>
#include <QString>

namespace vfsapp {

class Notifications : public QObject {
  Q_OBJECT

 public:
  static Notifications& shared();
  static QString newConnectionName() { return QStringLiteral("VantrelFS.newConnection"); }
  void postNewConnection() { Q_EMIT newConnection(); }

 Q_SIGNALS:
  void newConnection();

 private:
  Notifications() = default;
};

}  // namespace vfsapp
