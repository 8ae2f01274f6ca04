// Links of the scheme "vantrelfs" with the host "open": show a connection (at a path), or, for a
// storage service described by kind and address, show the connection that already points at
// it or open the connection editor filled in from the link. It reports only through the session
// (selection, browser request, prefill, the shared error). Main thread only.
#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace vfsapp {

class ConnectionsService;
class ConnectionsStore;
class SessionStore;

class LinkRouter : public QObject {
  Q_OBJECT

 public:
  using Done = std::function<void()>;

  LinkRouter(ConnectionsStore& connections, ConnectionsService& service, SessionStore& session,
             QObject* parent = nullptr);

  // Handles a "vantrelfs://open?…" link given as its raw text (scheme and host are checked
  // letter for letter, which a parsed QUrl can't tell). Returns at once; `done` runs from the
  // event loop when the link has been handled.
  void openLink(const QString& link, Done done = {});

 private:
  void select(const QString& connection, const std::optional<QString>& path);
  void matchService(const QMap<QString, QString>& query, const QString& place, Done done);
  static void run(const Done& done);

  ConnectionsStore& m_connections;
  ConnectionsService& m_service;
  SessionStore& m_session;
};

}  // namespace vfsapp
