// The new-key sheet's state and rules: an IAM access key for a user, or an R2 API token with its
// name, access level and, for object levels, all buckets or the ticked ones. One "keys.create"
// makes it; the reply (with the secret) goes to `made` and is kept nowhere here.
//
// The bucket list (R2 only) is the connection's root listing, tied to the model. The create
// request is not: it finishes after the sheet closed, and `made` still gets the credential.
// Main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "Client/Api/Keys.h"
#include "Records/AccessKey.h"

namespace vfsapp {

class Engine;

class NewKeyModel : public QObject {
  Q_OBJECT

 public:
  struct Level {
    QString label;
    QString value;
  };
  // "Admin Read & Write", "Admin Read only", "Object Read & Write", "Object Read only".
  static const QList<Level>& levels();
  static bool isObjectLevel(const QString& access) {
    return access.startsWith(QLatin1String("object"));
  }

  NewKeyModel(Engine& engine, QString connection, bool isR2, QString user,
              QObject* parent = nullptr);

  bool isR2() const { return m_isR2; }
  const QString& user() const { return m_user; }

  const QString& name() const { return m_name; }
  void setName(const QString& name);
  const QString& access() const { return m_access; }
  void setAccess(const QString& access);
  bool allBuckets() const { return m_allBuckets; }
  void setAllBuckets(bool all);
  const QStringList& buckets() const { return m_buckets; }
  const QSet<QString>& chosen() const { return m_chosen; }
  void setChosen(const QString& bucket, bool on);
  bool working() const { return m_working; }
  const std::optional<QString>& error() const { return m_error; }

  // The bucket controls show: an R2 object level.
  bool showsBuckets() const { return m_isR2 && isObjectLevel(m_access); }
  // The bucket list shows: those controls with "All buckets" off.
  bool showsBucketList() const { return showsBuckets() && !m_allBuckets; }

  // R2 only: the connection's buckets from its root listing, sorted; a failure gives none.
  void loadBuckets();
  // The Create rules: not while working; for R2 a name that isn't blank and, for an object level
  // without "All buckets", at least one ticked bucket.
  bool canCreate() const;
  // The params of "keys.create" from the current state.
  api::keys::KeyRequest request() const;
  // Sends "keys.create". On success `finished` is emitted (the sheet closes), then `made` gets
  // the credential; on failure the text shows and the input stays.
  void create(std::function<void(const NewKey&)> made);

  // ---- texts ----
  QString title() const;  // "New R2 API Token" / "New Access Key"
  // The line under the R2 form, by access level.
  QString accessHint() const;
  // IAM: "Creates an access key for the IAM user <user>. Its secret is shown once."
  QString iamText() const;

 Q_SIGNALS:
  void changed();
  void finished();

 private:
  Engine& m_engine;
  QString m_connection;
  bool m_isR2;
  QString m_user;
  QString m_name;
  QString m_access = QStringLiteral("object-write");
  bool m_allBuckets = true;
  QStringList m_buckets;
  QSet<QString> m_chosen;
  bool m_working = false;
  std::optional<QString> m_error;
  CallHandle m_list;
};

}  // namespace vfsapp
