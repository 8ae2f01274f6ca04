/*
 * Fills a table with a connection's access keys or R2 tokens and sends the requests that switch or
 * delete them. The mode, fixed at construction, decides the columns, the wording and whether
 * start() sends anything. For IAM the users are asked for first and the keys of one user after
 * that; later, a change of user or a successful change to a key leads back to load(). Its reply
 * replaces the rows, then drops a selection that no longer has a row.
 */
#include "Admin/KeysModel.h"

#include <QPointer>

#include "Helpers/Formats.h"

namespace vfsapp {

namespace {

// Builds the table's columns, each a heading and a function from a key and a role to a value;
// roles a column doesn't know give an empty value. The functions capture `tokens` and `current` by
// value because they outlive this call.
QList<ListModel<AccessKey>::Column> columns(bool tokens, const std::optional<QString>& current) {
  auto badge = [current](const AccessKey& k) {
    return current && *current == k.id ? QStringLiteral("This connection") : QString();
  };
  return {
      {tokens ? QStringLiteral("Token") : QStringLiteral("Access key ID"),
       [tokens, badge](const AccessKey& k, int role) -> QVariant {
         // A token takes two lines, its name above its id: name "ci" with id "42" gives "ci", a
         // line break, "42".
         if (role == Qt::DisplayRole) return tokens ? k.name + QLatin1Char('\n') + k.id : k.id;
         if (role == KeysModel::ActiveRole) return KeysModel::isActive(k);
         if (role == KeysModel::BadgeRole) return badge(k);
         return {};
       }},
      {tokens ? QStringLiteral("Access") : QStringLiteral("Status"),
       [tokens](const AccessKey& k, int role) -> QVariant {
         if (role == Qt::DisplayRole)
           return tokens ? k.scope.value_or(QString()) : KeysModel::statusText(k.status);
         // For tokens this column shows the scope, not a status, so it counts as on even when the
         // token itself is inactive.
         if (role == KeysModel::ActiveRole) return tokens || KeysModel::isActive(k);
         return {};
       }},
      {QStringLiteral("Created"),
       [](const AccessKey& k, int role) -> QVariant {
         if (role == Qt::DisplayRole) return Fmt::date(k.created);
         return {};
       }},
      {QStringLiteral("Last used"),
       [](const AccessKey& k, int role) -> QVariant {
         // A key without a last use reads "Never" and isn't passed to the date formatter.
         if (role == Qt::DisplayRole)
           return k.lastUsed ? Fmt::date(k.lastUsed) : QStringLiteral("Never");
         return {};
       }},
  };
}

}  // namespace

// Any value other than empty and "r2" counts as IAM.
KeysModel::Mode KeysModel::modeOf(const StorageAdmin& admin) {
  if (admin.keys.isEmpty()) return Mode::Unmanaged;
  return admin.keys == QLatin1String("r2") ? Mode::Tokens : Mode::Iam;
}

// Members are initialized in the order the class declares them, so m_admin must stay ahead of
// m_mode, and both ahead of m_table, which is built from them. The initializers read m_admin
// because `admin` has been moved from by then.
KeysModel::KeysModel(Engine& engine, ConnectionItem connection, StorageAdmin admin, QObject* parent)
    : QObject(parent),
      m_engine(engine),
      m_connection(std::move(connection)),
      m_admin(std::move(admin)),
      m_mode(modeOf(m_admin)),
      m_table(new ListModel<AccessKey>(columns(m_mode == Mode::Tokens, m_admin.currentKey), this)) {
}

void KeysModel::start() {
  if (m_started || m_mode == Mode::Unmanaged) return;
  // Set before anything is sent, so a second call does nothing even while the first still waits
  // for its reply.
  m_started = true;
  if (m_mode == Mode::Tokens) {
    load();
    return;
  }
  api::keys::users(m_engine, {m_connection.id}, this, [this](Reply<QStringList> reply) {
    if (reply.cancelled()) return;
    // Without the list of users the keys are still asked for, with m_user as it stands. If that
    // load succeeds it clears this message.
    if (!reply.ok()) {
      m_error = reply.error().description();
      load();
      return;
    }
    m_users = reply.value();
    // A user set while the list was on its way is kept. Otherwise the first one is taken, and the
    // return keeps the keys from being listed twice.
    if (m_user.isEmpty() && !m_users.isEmpty()) {
      setUser(m_users.first());  // the change of user starts the load
      return;
    }
    load();
  });
}

void KeysModel::load() {
  ++m_loads;
  api::keys::list(m_engine, {m_connection.id, m_user}, this, [this](Reply<QList<AccessKey>> reply) {
    --m_loads;
    if (reply.cancelled()) {
      Q_EMIT changed();
      return;
    }
    // Raised only around the replacing of rows and lowered before changed() goes out, so handlers
    // of changed() find applying() false.
    m_applying = true;
    if (reply.ok()) {
      m_table->setRecords(reply.value());
      m_error.reset();
    } else {
      // Unlike a failed switch or delete, a failed load empties the table: the old rows may belong
      // to the user shown before.
      m_table->setRecords({});
      m_error = reply.error().description();
    }
    m_applying = false;
    // Has to follow the replacing of rows. After a failed load there are no rows, so the selection
    // goes too.
    if (m_selection && !m_table->rowOf(*m_selection)) m_selection.reset();
    Q_EMIT changed();
  });
  Q_EMIT changed();
}

// Takes the first user listed as the connection's own, so m_users must keep the order of the
// reply. An index out of range, such as -1 for no choice, gives an empty text.
QString KeysModel::userLabel(int index) const {
  if (index < 0 || index >= m_users.size()) return {};
  return index == 0 ? m_users[0] + QStringLiteral(" (this connection's)") : m_users[index];
}

void KeysModel::setUser(const QString& user) {
  if (user == m_user) return;
  // Must come before load(), which sends m_user.
  m_user = user;
  load();
}

void KeysModel::setSelection(const std::optional<QString>& id) {
  if (id == m_selection) return;
  m_selection = id;
  Q_EMIT changed();
}

std::optional<AccessKey> KeysModel::selected() const {
  if (!m_selection) return std::nullopt;
  for (const AccessKey& k : keys())
    if (k.id == *m_selection) return k;
  return std::nullopt;
}

// `active` is filled in by setActive() and left empty by remove(). A key without a user of its
// own, while the pane shows "dev", is sent with "dev".
api::keys::KeyRef KeysModel::params(const AccessKey& key, std::optional<bool> active) const {
  return {m_connection.id, key.id, key.user.value_or(m_user), key.owner.value_or(QString()),
          active};
}

// The params are built before sending, so a later change of user doesn't alter which key is meant.
// The reload then lists whichever user is current when the reply arrives.
void KeysModel::setActive(const AccessKey& key, bool active) {
  QPointer<KeysModel> self(this);
  api::keys::setActive(m_engine, params(key, active), &m_engine, [self](Reply<OK> reply) {
    if (!self) return;
    if (reply.ok())
      self->load();
    else
      self->fail(reply.error().description());
  });
}

// When the deleted key was selected, the reload finds no row for it and clears the selection.
void KeysModel::remove(const AccessKey& key) {
  QPointer<KeysModel> self(this);
  api::keys::remove(m_engine, params(key), &m_engine, [self](Reply<OK> reply) {
    if (!self) return;
    if (reply.ok())
      self->load();
    else
      self->fail(reply.error().description());
  });
}

QString KeysModel::deactivateOwnTitle() {
  return QStringLiteral("Deactivate the key this connection uses?");
}

QString KeysModel::deactivateOwnMessage() {
  return QStringLiteral(
      "VantrelFS signs in with this key. Once it's inactive, this connection stops working until "
      "the key is activated again.");
}

// Keeps the rows, as the keys listed are still those last read; the next successful load clears
// the message.
void KeysModel::fail(const QString& text) {
  m_error = text;
  Q_EMIT changed();
}

// When the connection's current key isn't known, no key counts as current, so neither the question
// before deactivating nor the stronger delete warning appears.
bool KeysModel::isCurrent(const AccessKey& key) const {
  return m_admin.currentKey && *m_admin.currentKey == key.id;
}

QString KeysModel::emptyTitle() const {
  return m_mode == Mode::Tokens ? QStringLiteral("No R2 tokens") : QStringLiteral("No access keys");
}

QString KeysModel::copyLabel() const {
  return m_mode == Mode::Tokens ? QStringLiteral("Copy Token ID")
                                : QStringLiteral("Copy Access Key ID");
}

QString KeysModel::deleteLabel() const {
  return m_mode == Mode::Tokens ? QStringLiteral("Revoke…") : QStringLiteral("Delete…");
}

QString KeysModel::deleteButtonLabel() const {
  return m_mode == Mode::Tokens ? QStringLiteral("Revoke Token") : QStringLiteral("Delete Key");
}

QString KeysModel::newTooltip() const {
  return m_mode == Mode::Tokens ? QStringLiteral("New R2 API token")
                                : QStringLiteral("New access key");
}

QString KeysModel::removeTooltip() const {
  return m_mode == Mode::Tokens ? QStringLiteral("Revoke the selected token")
                                : QStringLiteral("Delete the selected key");
}

QString KeysModel::deleteTitle(const AccessKey& key) const {
  return m_mode == Mode::Tokens ? QStringLiteral("Revoke token ") + key.name + QLatin1Char('?')
                                : QStringLiteral("Delete access key ") + key.id + QLatin1Char('?');
}

QString KeysModel::deleteMessage(const AccessKey& key) const {
  if (isCurrent(key))
    return QStringLiteral(
        "This connection uses this key: VantrelFS loses access too until you give the connection "
        "another key. This can't be undone.");
  return QStringLiteral("Apps using it lose access at once. This can't be undone.");
}

QString KeysModel::toggleLabel(const AccessKey& key) {
  return isActive(key) ? QStringLiteral("Deactivate") : QStringLiteral("Activate");
}

QString KeysModel::toggleTooltip(const AccessKey& key) {
  return isActive(key) ? QStringLiteral("Turn the key off without deleting it")
                       : QStringLiteral("Turn the key back on");
}

// Raises the first letter of each word in a copy: "not active" gives "Not Active". A word that
// starts with a digit stays as it is, since only its first character is looked at.
QString KeysModel::statusText(const QString& status) {
  QString out = status;
  bool start = true;
  for (QChar& c : out) {
    if (start && c.isLetter()) c = c.toUpper();
    start = c.isSpace();
  }
  return out;
}

}  // namespace vfsapp
