// The keys pane of the Garage administration sheet: the cluster's access keys in name order (a
// ListModel, so a reload keeps the list's selection), the selected key's information and, once
// asked for, its secret (in memory only, gone with the selection), and every change the pane
// makes: create (with the created-key sheet's secret), rename, delete, the right to create
// buckets, and access to buckets. One error text for the pane.
//
// The detail works on the key it shows: its changes go out only while the shown information is
// the selected key's (formEnabled()); while a newly selected key loads, or after its load failed,
// nothing is sent. A reply for a key that is no longer selected is dropped (a revealed secret of
// another key never shows). Loads are tied to the model; changes run to their end after the pane
// went (their replies then touch nothing). Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "Garage/GarageListDetailModel.h"

namespace vfsapp::garage {

class GarageKeysModel : public GarageListDetail<GKeySummary, GKeyInfo> {
  Q_OBJECT

 public:
  explicit GarageKeysModel(GarageAPI admin, QObject* parent = nullptr);

  // load(): ListKeys, sorted. A new selection forgets the secret.
  const QList<GKeySummary>& keys() const { return m_list->records(); }
  const std::optional<QString>& secret() const { return m_secret; }
  // "<n> keys".
  QString countText() const override;
  // The shown key is the selected one, loaded: the detail may send changes.
  bool formEnabled() const;

  // The detail's name field.
  const QString& renameText() const { return m_rename; }
  void setRenameText(const QString& text) { m_rename = text; }
  // "Rename" is enabled: the field isn't empty and differs from the key's name (exactly).
  bool canRename() const;

  // The key just created with its secret, while the created-key sheet shows; cleared when it
  // closes.
  const std::optional<GKeyInfo>& created() const { return m_created; }
  void clearCreated();

  // ---- changes ----
  // CreateKey with the trimmed name (blank: nothing); when the answer has no secret, one
  // GetKeyInfo with showSecretKey; then the created-key sheet, a reload and the new key selected.
  void create(const QString& name);
  // UpdateKey with the trimmed name (the list's Rename…; blank: nothing).
  void renameKey(const QString& id, const QString& name);
  // UpdateKey of the shown key with the name field as typed.
  void doRename();
  // DeleteKey; clears the selection and reloads.
  void remove(const QString& id);
  // GetKeyInfo with showSecretKey for the shown key: the secret row.
  void reveal();
  // GetKeyInfo with showSecretKey for any key: `copy` gets the secret when Garage gives one.
  void copySecret(const QString& id, std::function<void(const QString&)> copy);
  // UpdateKey allow or deny createBucket.
  void setCreate(bool allow);
  // AllowBucketKey or DenyBucketKey of the shown key on a bucket.
  void setPerms(const QString& bucketId, const GPerms& flags, bool allow);
  void togglePerm(const QString& bucketId, int flag, bool on);
  // ListBuckets for the add-bucket-access sheet; `open` runs once the choices are there.
  void startAddBucket(std::function<void()> open);
  // The buckets the shown key doesn't reach, in bucket order.
  QList<GBucketSummary> addChoices() const;

  // The own-key warning: shown for the key the engine browses with.
  static bool isOwnKey(const QString& name);
  static QString ownKeyWarning();

 private:
  void infoLoaded() override;
  void forgetSelected() override { m_secret.reset(); }

  std::optional<QString> m_secret;
  std::optional<GKeyInfo> m_created;
  QList<GBucketSummary> m_allBuckets;
  QString m_rename;
};

}  // namespace vfsapp::garage
