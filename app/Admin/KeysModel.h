// The access keys pane of the Buckets & Keys sheet: the access keys of one IAM user of an AWS
// connection, or the R2 API tokens of an R2 connection with a Cloudflare API token; for other
// services only why keys aren't managed here (nothing is sent then).
//
// The table is a ListModel<AccessKey> whose cells are the texts shown; ActiveRole and BadgeRole
// tell the view how to draw a row. Loads are tied to the model; activating, deactivating and
// deleting run to their end even when the pane is gone and reload only while the model exists.
// The model never holds a secret: a created key goes from the new-key sheet straight to the
// created-key sheet. Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "Client/Api/Keys.h"
#include "Models/ListModel.h"
#include "Records/AccessKey.h"
#include "Records/ConnectionItem.h"
#include "Records/StorageAdmin.h"

namespace vfsapp {

class Engine;

class KeysModel : public QObject {
  Q_OBJECT

 public:
  enum class Mode { Unmanaged, Iam, Tokens };
  // Roles of the first column: the key is on (bool); the badge to draw beside it (text, empty
  // for none).
  enum Role { ActiveRole = Qt::UserRole + 20, BadgeRole };

  KeysModel(Engine& engine, ConnectionItem connection, StorageAdmin admin,
            QObject* parent = nullptr);

  static Mode modeOf(const StorageAdmin& admin);
  Mode mode() const { return m_mode; }
  const ConnectionItem& connection() const { return m_connection; }
  const StorageAdmin& admin() const { return m_admin; }

  // IAM: "keys.users", then one "keys.list" for the first user; tokens: one "keys.list";
  // unmanaged: nothing. A second call does nothing.
  void start();
  // "keys.list" for the current user. Loads may overlap: the reply that arrives last decides.
  void load();

  const QStringList& users() const { return m_users; }
  // The picker's text of users()[index]: the first reads "<name> (this connection's)".
  QString userLabel(int index) const;
  const QString& user() const { return m_user; }
  // A change of user lists that user's keys.
  void setUser(const QString& user);

  ListModel<AccessKey>* table() const { return m_table; }
  const QList<AccessKey>& keys() const { return m_table->records(); }
  bool loading() const { return m_loads > 0; }
  const std::optional<QString>& error() const { return m_error; }
  // "No access keys" / "No R2 tokens" shows: not loading, no rows, no failure.
  bool showsEmpty() const { return !loading() && keys().isEmpty() && !m_error; }

  // The selection is never changed by a load: rows replaced by one leave it empty when the
  // selected key is gone (never a neighbour, which could be the connection's own key).
  const std::optional<QString>& selection() const { return m_selection; }
  void setSelection(const std::optional<QString>& id);
  // A load is replacing the rows: a selection change a view sees now isn't the user's.
  bool applying() const { return m_applying; }
  std::optional<AccessKey> selected() const;

  // The params naming `key`: its own user, else the pane's; its owner, else "".
  api::keys::KeyRef params(const AccessKey& key, std::optional<bool> active = std::nullopt) const;
  // Sends "keys.setActive"; on success reloads, on failure keeps the rows and shows why.
  void setActive(const AccessKey& key, bool active);
  // Deactivating the key this connection signs in with asks first.
  bool asksBeforeToggle(const AccessKey& key) const { return isCurrent(key) && isActive(key); }
  // The confirmation's texts.
  static QString deactivateOwnTitle();
  static QString deactivateOwnMessage();
  // Sends "keys.delete"; on success reloads.
  void remove(const AccessKey& key);

  // ---- texts ----
  QString emptyTitle() const;         // "No access keys" / "No R2 tokens"
  QString copyLabel() const;          // "Copy Access Key ID" / "Copy Token ID"
  QString deleteLabel() const;        // "Delete…" / "Revoke…"
  QString deleteButtonLabel() const;  // "Delete Key" / "Revoke Token"
  QString newTooltip() const;         // "New access key" / "New R2 API token"
  QString removeTooltip() const;      // "Delete the selected key" / "Revoke the selected token"
  QString deleteTitle(const AccessKey& key) const;
  QString deleteMessage(const AccessKey& key) const;
  bool isCurrent(const AccessKey& key) const;
  static bool isActive(const AccessKey& key) { return key.status == QLatin1String("active"); }
  // "Deactivate" for an active key, else "Activate".
  static QString toggleLabel(const AccessKey& key);
  static QString toggleTooltip(const AccessKey& key);
  // "inactive" reads "Inactive".
  static QString statusText(const QString& status);

 Q_SIGNALS:
  void changed();

 private:
  void fail(const QString& text);

  Engine& m_engine;
  ConnectionItem m_connection;
  StorageAdmin m_admin;
  Mode m_mode;
  ListModel<AccessKey>* m_table;
  QStringList m_users;
  QString m_user;
  int m_loads = 0;
  std::optional<QString> m_error;
  std::optional<QString> m_selection;
  bool m_started = false;
  bool m_applying = false;
};

}  // namespace vfsapp
