// The engine settings' operations beside their store: loads and the two switches of the
// settings window. Owned by AppState; every call has the service as its context. Failures are
// reported through `failed`.
#pragma once

#include <QObject>
#include <functional>

#include "Client/Api/Settings.h"
#include "Stores/SettingsStore.h"

namespace vfsapp {

class ConnectionsService;

class SettingsService : public QObject {
  Q_OBJECT

 public:
  using Done = std::function<void()>;

  SettingsService(Engine& engine, SettingsStore& store, ConnectionsService& connections,
                  QObject* parent = nullptr);

  SettingsStore& store() const { return m_store; }

  // A failed load keeps the last known value.
  void load(Done done = {});
  // Editing of rclone.conf's remotes on or off; the connections are listed again after it.
  void setRcloneEditing(bool on, Done done = {});
  // Fast recursive listing on or off.
  void setFastList(bool on, Done done = {});

 Q_SIGNALS:
  // The text of an engine failure to show.
  void failed(const QString& text);

 private:
  // Reads the settings afresh, then writes them changed by `change`: the other switch goes back
  // as the engine holds it right now (another engine process may have changed it since this one
  // last read it); a failed read keeps the last known value.
  void write(std::function<void(Settings&)> change, Done done);
  static void run(const Done& done);

  Engine& m_engine;
  SettingsStore& m_store;
  ConnectionsService& m_connections;
};

}  // namespace vfsapp
