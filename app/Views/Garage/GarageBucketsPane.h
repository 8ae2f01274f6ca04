// The Buckets pane of the Garage administration sheet: the cluster's buckets on the left (plus
// "New bucket" and the count), the selected bucket's form on the right (names, keys with access,
// quotas, website, deletion), or "Choose a bucket" / "Couldn't load buckets". The form is disabled
// while a newly selected bucket loads and after its load failed. Everything it does is the
// model's (Garage/GarageBucketsModel.h); the widgets only draw and forward.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "Views/Widgets/TextPrompt.h"
#include "Garage/GarageBucketsModel.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QListView;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace vfsapp {

class GarageBucketsPane : public QWidget {
  Q_OBJECT

 public:
  GarageBucketsPane(garage::GarageAPI admin, QWidget* parent = nullptr);

  garage::GarageBucketsModel& model() const { return *m_model; }
  QListView* list() const { return m_list; }
  QAbstractButton* newButton() const { return m_new; }
  QLabel* countLabel() const { return m_count; }
  // The form's widgets by object name ("name:<alias>", "removeName:<alias>", "key:<id>:read", …,
  // "addName", "giveAccess", "maxSize", "maxObjects", "saveQuotas", "website", "index",
  // "errorDoc", "saveWebsite", "cleanup", "delete", "error"); none while no form shows.
  QWidget* form() const;
  // The placeholder shown instead of a form, if any.
  QWidget* placeholder() const;
  // The open prompt or confirmation, if any.
  TextPrompt* prompt() const { return m_prompt; }
  QMessageBox* confirmation() const { return m_confirm; }
  QDialog* deleteAlert() const { return m_deleteAlert; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  void syncSelection();
  void rebuildDetail();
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
  QListView* m_list;
  QAbstractButton* m_new;
  QLabel* m_count;
  QStackedWidget* m_detail;
  QPointer<QWidget> m_shown;  // the form or the placeholder
  bool m_loaded = false;
  bool m_syncing = false;
  // What the detail was built from: rebuilt only when this changes, so typing survives reloads.
  struct Built {
    std::optional<garage::GBucketInfo> info;
    std::optional<QString> error;
    std::optional<garage::GBucketSummary> shown;
    bool enabled = false;
    QList<garage::GKeySummary> keys;
    bool operator==(const Built&) const = default;
  };
  std::optional<Built> m_built;
  QPointer<TextPrompt> m_prompt;
  QPointer<QMessageBox> m_confirm;
  QPointer<QDialog> m_deleteAlert;
};

}  // namespace vfsapp
