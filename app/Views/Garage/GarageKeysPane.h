// The Keys pane of the Garage administration sheet: the cluster's access keys on the left (each
// with its menu: Rename…, Copy Access Key ID, Copy Secret Key, Can Create Buckets, Add Bucket
// Access…, Delete…; plus "New key" and the count), the selected key's detail on the right (name,
// own-key warning, credentials, times, bucket-creation right, access to buckets, deletion), the
// created-key sheet and the add-bucket-access sheet. The detail is disabled while a newly selected
// key loads and after its load failed. Everything it does is the model's.
#pragma once

#include <QDialog>
#include <QPointer>
#include <optional>

#include "Garage/GarageKeysModel.h"
#include "Views/Garage/GarageListPane.h"

class QMenu;

namespace vfsapp {

class GarageKeysPane : public GarageListPane {
  Q_OBJECT

 public:
  GarageKeysPane(garage::GarageAPI admin, QWidget* parent = nullptr);

  garage::GarageKeysModel& model() const { return *m_model; }
  // form(): the detail's widgets by object name ("rename", "renameField", "reveal", "ownKey",
  // "createBucket", "bucket:<id>:read", …, "removeBucket:<id>", "addBucket", "delete", "error").
  // The open sheet, if any.
  QDialog* createdSheet() const { return m_createdSheet; }
  QDialog* addSheet() const { return m_addSheet; }
  // The menu of a key's row (the caller owns it).
  QMenu* menuFor(const garage::GKeySummary& key);

 private:
  GarageKeysPane(garage::GarageKeysModel* model, QWidget* parent);
  void refresh() override;
  void rebuildDetail() override;
  QWidget* buildForm(const garage::GKeyInfo& info);
  QWidget* bucketsSection(const garage::GKeyInfo& info, QWidget* parent);
  void promptNewKey();
  void promptRename(const garage::GKeySummary& key);
  void confirmDelete(const QString& id, const QString& name);
  void confirmRemoveBucket(const garage::GKeyBucket& bucket);
  void showCreated();
  void showAddBucket();

  garage::GarageKeysModel* m_model;
  // Rebuilt for every load of the key's information (the name field shows the loaded name).
  struct Built {
    int generation = 0;
    std::optional<garage::GKeyInfo> info;
    std::optional<QString> error;
    std::optional<QString> secret;
    bool enabled = false;
    bool operator==(const Built&) const = default;
  };
  std::optional<Built> m_built;
  QPointer<QDialog> m_createdSheet;
  QPointer<QDialog> m_addSheet;
};

}  // namespace vfsapp
