/*
 * Holds the choices for a new access key or R2 API token, tells whether they are complete and
 * sends the request. For R2 the sheet also needs the bucket names, which loadBuckets() reads from
 * the connection's root. canCreate() and request() test the same condition on level and buckets,
 * so a change to one must be made in the other.
 */
#include "Admin/NewKeyModel.h"

#include <QPointer>
#include <algorithm>

#include "Admin/RuleFields.h"
#include "Client/Api/Browse.h"

namespace vfsapp {

// Built at the first call and kept until the program ends, so the reference stays valid.
// accessHint() knows the admin levels by the "admin" prefix of the stored access value.
const QList<NewKeyModel::Level>& NewKeyModel::levels() {
  static const QList<Level> table{
      {QStringLiteral("Admin Read & Write"), QStringLiteral("admin-write")},
      {QStringLiteral("Admin Read only"), QStringLiteral("admin-read")},
      {QStringLiteral("Object Read & Write"), QStringLiteral("object-write")},
      {QStringLiteral("Object Read only"), QStringLiteral("object-read")},
  };
  return table;
}

NewKeyModel::NewKeyModel(Engine& engine, QString connection, bool isR2, QString user,
                         QObject* parent)
    : QObject(parent),
      m_engine(engine),
      m_connection(std::move(connection)),
      m_isR2(isR2),
      m_user(std::move(user)) {}

void NewKeyModel::setName(const QString& name) {
  m_name = name;
  Q_EMIT changed();
}

void NewKeyModel::setAccess(const QString& access) {
  m_access = access;
  Q_EMIT changed();
}

void NewKeyModel::setAllBuckets(bool all) {
  // Leaves the chosen buckets alone, so switching this off again brings the earlier choice back.
  m_allBuckets = all;
  Q_EMIT changed();
}

void NewKeyModel::setChosen(const QString& bucket, bool on) {
  if (on)
    m_chosen.insert(bucket);
  else
    m_chosen.remove(bucket);
  Q_EMIT changed();
}

void NewKeyModel::loadBuckets() {
  if (!m_isR2) return;
  // Drops a listing still under way, so its late reply can't replace the newer names.
  m_list.cancel();
  m_list = api::browse::listOrNull(m_engine, Location{m_connection, QString()}, this,
                                   [this](Reply<std::optional<Listing>> reply) {
                                     if (reply.cancelled()) return;
                                     QStringList names;
                                     // A failed or absent listing leaves the names empty and sets
                                     // no message.
                                     if (reply.ok() && reply.value())
                                       for (const Entry& e : reply.value()->entries)
                                         if (e.isDir) names.append(e.name);
                                     // Plain character order, in which "Zoo" comes before "abc",
                                     // unlike the order of the Buckets tab.
                                     std::sort(names.begin(), names.end());
                                     m_buckets = names;
                                     Q_EMIT changed();
                                   });
}

bool NewKeyModel::canCreate() const {
  if (m_working) return false;
  if (!m_isR2) return true;
  if (RuleFields::trimBlanks(m_name).isEmpty()) return false;
  // request() sends an empty list for all buckets, so an object level with none chosen would look
  // the same; it is refused here.
  if (isObjectLevel(m_access) && !m_allBuckets && m_chosen.isEmpty()) return false;
  return true;
}

api::keys::KeyRequest NewKeyModel::request() const {
  QStringList buckets;
  if (isObjectLevel(m_access) && !m_allBuckets) {
    buckets = QStringList(m_chosen.begin(), m_chosen.end());
    // Sorted so that the same choice gives the same request, whatever order the buckets were
    // ticked in.
    std::sort(buckets.begin(), buckets.end());
  }
  return {m_connection, m_isR2 ? RuleFields::trimBlanks(m_name) : QString(), m_user, m_access,
          buckets};
}

// Doesn't check canCreate() itself, so callers must. On failure `made` isn't called, and the sheet
// keeps its fields for another try.
void NewKeyModel::create(std::function<void(const NewKey&)> made) {
  m_working = true;
  Q_EMIT changed();
  QPointer<NewKeyModel> self(this);
  api::keys::create(m_engine, request(), &m_engine,
                    [self, made = std::move(made)](Reply<NewKey> reply) {
                      if (!reply.ok()) {
                        if (!self) return;
                        self->m_error = reply.error().description();
                        self->m_working = false;
                        Q_EMIT self->changed();
                        return;
                      }
                      if (self) Q_EMIT self->finished();
                      // Called even when the model is gone: the secret is shown once, and this
                      // reply carries the new key.
                      if (made) made(reply.value());
                      // Tested again because a handler of finished() or `made` may have deleted
                      // the model. Until here m_working stays true, so canCreate() refuses a
                      // second create meanwhile.
                      if (self) {
                        self->m_working = false;
                        Q_EMIT self->changed();
                      }
                    });
}

QString NewKeyModel::title() const {
  return m_isR2 ? QStringLiteral("New R2 API Token") : QStringLiteral("New Access Key");
}

QString NewKeyModel::accessHint() const {
  if (m_access.startsWith(QLatin1String("admin")))
    return QStringLiteral(
        "Admin tokens can create, list and delete buckets, and change every file.");
  return QStringLiteral(
      "Object tokens read (and write) files in the buckets you choose, but can't manage buckets.");
}

// With no user the text reads "for the IAM user this connection uses".
QString NewKeyModel::iamText() const {
  return QStringLiteral("Creates an access key for the IAM user %1. Its secret is shown once.")
      .arg(m_user.isEmpty() ? QStringLiteral("this connection uses") : m_user);
}

}  // namespace vfsapp
