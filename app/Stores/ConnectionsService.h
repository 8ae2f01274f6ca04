// The connection operations beside the store they fill: the listing, the presets, deletes of
// saved connections and the edits of rclone.conf's remotes that the sidebar starts. Owned by
// AppState; every call has the service as its context, so a change the user started finishes
// after its view closed. What the shared state follows (the sidebar's entries, the selected
// connection) and failures are reported through signals.
#pragma once

#include <QObject>
#include <QSet>
#include <functional>

#include "Client/Api/Connections.h"
#include "Stores/ConnectionsStore.h"

namespace vfsapp {

class ConnectionsService : public QObject {
  Q_OBJECT

 public:
  using Done = std::function<void()>;

  ConnectionsService(Engine& engine, ConnectionsStore& store, QObject* parent = nullptr);

  Engine& engine() const { return m_engine; }
  ConnectionsStore& store() const { return m_store; }

  // Lists the connections again; a failure is reported and keeps the last list.
  void refresh(Done done = {});
  // Asked only while none are loaded; none when the engine can't describe them.
  void loadPresets(Done done = {});
  // The ids of the saved connections that point at a storage service; none on a failure.
  void match(const api::connections::MatchParams& params,
             std::function<void(const QStringList& ids)> then);
  void remove(const ConnectionItem& item, Done done = {});
  // rclone.conf's remote of `item`; `cascade` also deletes the connections that use it.
  void deleteRemote(const ConnectionItem& item, bool cascade, Done done = {});
  // Spaces and tabs around the name go; an empty or unchanged name changes nothing.
  void renameRemote(const ConnectionItem& item, const QString& newName, Done done = {});
  // Makes a connection of its own from the remote (`remove`: the remote leaves rclone.conf).
  void importRemote(const ConnectionItem& item, bool remove, Done done = {});

 Q_SIGNALS:
  // A listing arrived; the ids it holds.
  void listed(const QSet<QString>& ids);
  // The connection `from` went or was renamed; `to` takes its place.
  void replaced(const QString& from, const QString& to);
  // An imported remote's new connection, once the listing holds it.
  void imported(const QString& id);
  // The text of an engine failure to show.
  void failed(const QString& text);

 private:
  static void run(const Done& done);

  Engine& m_engine;
  ConnectionsStore& m_store;
};

}  // namespace vfsapp
