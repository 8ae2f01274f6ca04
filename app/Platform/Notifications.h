// The application's in-process notifications. "VantrelFS.newConnection" asks the main window's
// root view to open the connection editor for a new connection; posting it with no window open
// reaches nobody. AppState owns the one instance of a run and hands it to whoever posts or
// listens.
#pragma once

#include <QObject>
#include <QString>

namespace vfsapp {

class Notifications : public QObject {
  Q_OBJECT

 public:
  static QString newConnectionName() { return QStringLiteral("VantrelFS.newConnection"); }
  void postNewConnection() { Q_EMIT newConnection(); }

 Q_SIGNALS:
  void newConnection();

 public:
  explicit Notifications(QObject* parent = nullptr) : QObject(parent) {}
};

}  // namespace vfsapp
