// The Buckets pane of the Garage administration sheet: the cluster's buckets on the left (plus
// "New bucket" and the count), the selected bucket's form on the right (names, keys with access,
// quotas, website, deletion), or "Choose a bucket" / "Couldn't load buckets". The form is disabled
// while a newly selected bucket loads and after its load failed. Everything it does is the
// model's (Garage/GarageBucketsModel.h); the widgets only draw and forward.
#pragma once

#include <QDialog>
#include <QPointer>
#include <optional>

#include "Garage/GarageBucketsModel.h"
#include "Views/Garage/GarageListPane.h"

namespace vfsapp {

class GarageBucketsPane : public GarageListPane {
  Q_OBJECT

 public:
  GarageBucketsPane(garage::GarageAPI admin, QWidget* parent = nullptr);

  garage::GarageBucketsModel& model() const { return *m_model; }
  // form(): its widgets by object name ("name:<alias>", "removeName:<alias>", "key:<id>:read", …,
  // "addName", "giveAccess", "maxSize", "maxObjects", "saveQuotas", "website", "index",
  // "errorDoc", "saveWebsite", "cleanup", "delete", "error").
  QDialog* deleteAlert() const { return m_deleteAlert; }

 private:
  GarageBucketsPane(garage::GarageBucketsModel* model, QWidget* parent);
  void rebuildDetail() override;
  QWidget* buildForm(const garage::GBucketSummary& shown, const garage::GBucketInfo& info);
  QWidget* namesSection(const garage::GBucketInfo& info, QWidget* parent);
  QWidget* keysSection(const garage::GBucketInfo& info, QWidget* parent);
  QWidget* quotasSection(QWidget* parent);
  QWidget* websiteSection(const garage::GBucketInfo& info, QWidget* parent);
  void promptNewBucket();
  void promptName();
  void confirmRemoveName(const QString& name);
  void confirmRemoveAccess(const garage::GBucketKey& key);
  void askDelete(const QString& name, const QString& id);

  garage::GarageBucketsModel* m_model;
  // What the detail was built from: rebuilt when this changes, so typing survives a list reload
  // or a failure, but every load of the bucket's information shows the fields it loaded (what
  // Save sends is always what the fields show).
  struct Built {
    int generation = 0;
    std::optional<garage::GBucketInfo> info;
    std::optional<QString> error;
    std::optional<garage::GBucketSummary> shown;
    bool enabled = false;
    QList<garage::GKeySummary> keys;
    bool operator==(const Built&) const = default;
  };
  std::optional<Built> m_built;
  QPointer<QDialog> m_deleteAlert;
};

}  // namespace vfsapp
