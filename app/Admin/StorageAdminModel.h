// The Buckets & Keys sheet of one S3-type connection: what the connection allows ("admin.info",
// asked once when the sheet comes on screen), the chosen tab, the title and subtitle. The load
// is tied to the model: when the sheet (and the model with it) goes, the request is cancelled.
// Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "Client/CallHandle.h"
#include "Records/ConnectionItem.h"
#include "Records/StorageAdmin.h"

namespace vfsapp {

class Engine;

class StorageAdminModel : public QObject {
  Q_OBJECT

 public:
  enum class Tab { Buckets, Keys };

  StorageAdminModel(Engine& engine, ConnectionItem connection, QObject* parent = nullptr);

  // Sends "admin.info" once; a second call does nothing.
  void load();

  Engine& engine() const { return m_engine; }
  const ConnectionItem& connection() const { return m_connection; }
  const std::optional<StorageAdmin>& admin() const { return m_admin; }
  const std::optional<QString>& error() const { return m_error; }
  bool loading() const { return m_load.isWaiting(); }
  Tab tab() const { return m_tab; }
  void setTab(Tab tab);

  // "Buckets & Keys: <name>".
  QString title() const;
  // By provider: AWS, R2, other S3-compatible storage; a single space until the answer is in.
  QString subtitle() const;
  // "API Tokens" for R2, otherwise "Access Keys" (also while loading or failed).
  QString keysTabLabel() const;

 Q_SIGNALS:
  void changed();

 private:
  Engine& m_engine;
  ConnectionItem m_connection;
  std::optional<StorageAdmin> m_admin;
  std::optional<QString> m_error;
  Tab m_tab = Tab::Buckets;
  CallHandle m_load;
  bool m_started = false;
};

}  // namespace vfsapp
