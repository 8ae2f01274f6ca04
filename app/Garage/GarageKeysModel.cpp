/*
 * Carries out the pane's key operations on top of the shared list-and-detail base. Changes go out
 * through send(), change() or removeItem(), and their success callbacks reload from Garage, so
 * what the pane shows comes from a reply and not from a local edit. Secrets take a separate route:
 * the ordinary information load asks without one, while create(), reveal() and copySecret() make
 * their own requests. Calls given a null context may answer after the model is gone, so their
 * callbacks test a QPointer before touching it; calls tied to `this` capture it directly.
 */
#include "Garage/GarageKeysModel.h"

#include <QPointer>

#include "Helpers/Formats.h"
#include "Platform/PlatformWords.h"

namespace vfsapp::garage {

namespace {

// Other roles get an invalid QVariant, which leaves fonts, colours and the rest to the view's
// defaults.
ListModel<GKeySummary>::Column keyColumn() {
  return {QStringLiteral("Name"), [](const GKeySummary& k, int role) -> QVariant {
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return k.shownName();
            return {};
          }};
}

// A key's information without its secret.
CallHandle keyInfo(Engine& engine, const QString& connection, const QString& id, QObject* context,
                   api::Done<GKeyInfo> done) {
  // Fixing the show-secret argument to false here also gives the function the InfoCall shape,
  // which the base stores as a plain function pointer.
  return api::garage::getKeyInfo<GKeyInfo>(engine, connection, id, false, context, std::move(done));
}

}  // namespace

// The base receives the key-specific parts as functions: loadRows() calls listKeys and passes its
// reply through sortedKeys, and loadInfo() calls keyInfo with the selected id.
GarageKeysModel::GarageKeysModel(GarageAPI admin, QObject* parent)
    : GarageListDetail(std::move(admin), keyColumn(), &api::garage::listKeys<QList<GKeySummary>>,
                       &keyInfo, &sortedKeys, parent) {}

QString GarageKeysModel::countText() const {
  return Fmt::counted(keys().size(), QStringLiteral("key"), QStringLiteral("keys"), QLocale::c());
}

// setSelection() leaves the old m_info in place, so its presence alone proves nothing. With key A
// loaded and B just selected, the ids differ and this stays false until B's information arrives.
// Callers also rely on it before dereferencing m_info.
bool GarageKeysModel::formEnabled() const {
  return m_info && m_selection && m_info->accessKeyId == *m_selection;
}

// The comparison doesn't trim: "backup " against "backup" counts as a change, and doRename() sends
// it with the space.
bool GarageKeysModel::canRename() const {
  return formEnabled() && !m_rename.isEmpty() && m_rename != m_info->name;
}

void GarageKeysModel::clearCreated() {
  if (!m_created) return;
  m_created.reset();
  Q_EMIT changed();
}

// loadInfo() calls this after replacing m_info and before emitting changed(), so views meet the
// new name with the secret already dropped. Text typed in the name field is replaced at each
// successful load.
void GarageKeysModel::infoLoaded() {
  m_info->secretAccessKey.reset();  // kept only where asked for
  m_rename = m_info->name;
}

void GarageKeysModel::create(const QString& typed) {
  const QString name = trimmedName(typed);
  if (name.isEmpty()) return;
  QPointer<GarageKeysModel> self(this);
  // Shared by both ways to a secret: the create reply itself, or the follow-up read when that
  // reply has none.
  auto opened = [self](const GKeyInfo& key) {
    if (!self) return;
    // Kept apart from m_secret, because selecting the new key below runs forgetSelected(), which
    // would wipe the secret while the sheet still shows it.
    self->m_created = key;
    Q_EMIT self->changed();
    self->reloadAndSelect(key.accessKeyId);
  };
  api::garage::createKey<GKeyInfo>(m_admin.engine(), m_admin.connection(), Body::name(name),
                                   nullptr, [self, opened](Reply<GKeyInfo> reply) {
                                     if (!self || reply.cancelled()) return;
                                     if (!reply.ok()) {
                                       self->fail(reply.error().description());
                                       return;
                                     }
                                     if (reply.value().secretAccessKey) {
                                       opened(reply.value());
                                       return;
                                     }
                                     api::garage::getKeyInfo<GKeyInfo>(
                                         self->m_admin.engine(), self->m_admin.connection(),
                                         reply.value().accessKeyId, true, nullptr,
                                         [self, opened](Reply<GKeyInfo> withSecret) {
                                           if (!self || withSecret.cancelled()) return;
                                           if (!withSecret.ok())
                                             self->fail(withSecret.error().description());
                                           else
                                             opened(withSecret.value());
                                         });
                                   });
}

// Works on any listed key, selected or not. The list is reloaded first because a new name can move
// the row.
void GarageKeysModel::renameKey(const QString& id, const QString& typed) {
  const QString name = trimmedName(typed);
  if (name.isEmpty()) return;
  QPointer<GarageKeysModel> self(this);
  send(m_admin.bind(&api::garage::updateKey<AnyDecodable>, id, Body::name(name)), [self, id] {
    self->load([self, id] {
      // Renaming K2 while K1 is selected reloads the list alone; K1's detail and its half-typed
      // name field stay untouched.
      if (self && self->m_selection == id) self->loadInfo();
    });
  });
}

// Unlike renameKey(), this sends the field untrimmed and takes the id from the shown information.
void GarageKeysModel::doRename() {
  if (!formEnabled()) return;
  QPointer<GarageKeysModel> self(this);
  send(m_admin.bind(&api::garage::updateKey<AnyDecodable>, m_info->accessKeyId,
                    Body::name(m_rename)),
       [self] {
         self->load([self] {
           if (self) self->loadInfo();
         });
       });
}

void GarageKeysModel::remove(const QString& id) {
  removeItem(m_admin.bind(&api::garage::deleteKey<AnyDecodable>, id));
}

// The id is copied before the request so the reply can be matched against the selection of that
// later moment. An error for a key no longer selected is dropped too.
void GarageKeysModel::reveal() {
  if (!formEnabled()) return;
  const QString id = m_info->accessKeyId;
  api::garage::getKeyInfo<GKeyInfo>(m_admin.engine(), m_admin.connection(), id, true, this,
                                    [this, id](Reply<GKeyInfo> reply) {
                                      if (reply.cancelled()) return;
                                      if (m_selection != id) return;  // never another key's secret
                                      if (!reply.ok()) {
                                        fail(reply.error().description());
                                        return;
                                      }
                                      // An answer without a secret is no error: the row stays as
                                      // it was.
                                      if (!reply.value().secretAccessKey) return;
                                      m_secret = reply.value().secretAccessKey;
                                      Q_EMIT changed();
                                    });
}

// Needs no selection and leaves m_secret alone. `copy` runs even when the model has gone, so it
// must not depend on the model or its pane.
void GarageKeysModel::copySecret(const QString& id, std::function<void(const QString&)> copy) {
  QPointer<GarageKeysModel> self(this);
  api::garage::getKeyInfo<GKeyInfo>(m_admin.engine(), m_admin.connection(), id, true, nullptr,
                                    [self, copy](Reply<GKeyInfo> reply) {
                                      if (reply.cancelled()) return;
                                      if (!reply.ok()) {
                                        if (self) self->fail(reply.error().description());
                                        return;
                                      }
                                      if (reply.value().secretAccessKey)
                                        copy(*reply.value().secretAccessKey);
                                    });
}

// Reloading the information is enough here, since the list's column shows the name, which this
// right doesn't alter.
void GarageKeysModel::setCreate(bool allow) {
  if (!formEnabled()) return;
  change(m_admin.bind(&api::garage::updateKey<AnyDecodable>, m_info->accessKeyId,
                      Body::createBucketRight(allow)));
}

// `flags` says which permissions are meant and `allow` whether they are granted or withdrawn.
// togglePerm(b, 1, false) thus sends a deny with write alone set, leaving read and owner as they
// are.
void GarageKeysModel::setPerms(const QString& bucketId, const GPerms& flags, bool allow) {
  if (!formEnabled()) return;
  change(m_admin.bind(&api::garage::bucketKey<AnyDecodable>, allow,
                      Body::perms(bucketId, m_info->accessKeyId, flags)));
}

void GarageKeysModel::togglePerm(const QString& bucketId, int flag, bool on) {
  setPerms(bucketId, oneFlag(flag), on);
}

void GarageKeysModel::startAddBucket(std::function<void()> open) {
  if (!formEnabled()) return;
  api::garage::listBuckets<QList<GBucketSummary>>(m_admin.engine(), m_admin.connection(), this,
                                                  [this, open](Reply<QList<GBucketSummary>> reply) {
                                                    if (reply.cancelled()) return;
                                                    if (!reply.ok()) {
                                                      fail(reply.error().description());
                                                      return;
                                                    }
                                                    // Stored before `open` runs, because the sheet's
                                                    // choices come from addChoices(), which reads this
                                                    // list. After a failure the earlier list stays and
                                                    // `open` isn't called.
                                                    m_allBuckets = sortedBuckets(reply.value());
                                                    if (open) open();
                                                  });
}

// Filters at call time against the current m_info: with buckets a, b, c and a key that reaches b,
// the result is a, c. Without loaded information the whole list is returned.
QList<GBucketSummary> GarageKeysModel::addChoices() const {
  QList<GBucketSummary> out;
  for (const GBucketSummary& b : m_allBuckets) {
    bool has = false;
    if (m_info)
      for (const GKeyBucket& k : m_info->buckets) has = has || k.id == b.id;
    if (!has) out.append(b);
  }
  return out;
}

// Goes by the name alone, exactly and case-sensitively, in either of two spellings.
bool GarageKeysModel::isOwnKey(const QString& name) {
  return name == QLatin1String("VantrelFS") || name == QLatin1String("Vantrel FS");
}

// The two-argument arg() fills both places of %1 with the first word in a single pass; two chained
// calls would rescan the inserted text.
QString GarageKeysModel::ownKeyWarning() {
  return QStringLiteral(
             "VantrelFS browses this Garage with this key. It has read, write and owner on every "
             "bucket, and its secret is in %1 %2: anyone who can use %1 login can reach "
             "everything here. On a production server, consider giving the connection a narrower "
             "key instead. Deleting this one is fine; a new one is made the next time you browse.")
      .arg(PlatformWords::word("this Mac's"), PlatformWords::word("Keychain"));
}

}  // namespace vfsapp::garage
