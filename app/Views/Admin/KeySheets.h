// The two small sheets of the keys pane: NewKeySheet over a NewKeyModel (the IAM user's new
// access key, or an R2 API token's name, access level and buckets), and CreatedKeySheet, which
// shows a new credential once (key id, secret and, for R2, the API token) with copy buttons. The
// secret lives only in that sheet's widgets: copied on request with the secret flag, never
// logged, gone when the sheet closes.
#pragma once

#include <QDialog>
#include <functional>

#include "Admin/NewKeyModel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vfsapp {

class NewKeySheet : public QDialog {
  Q_OBJECT

 public:
  // `made` gets the created credential after the sheet has closed itself.
  NewKeySheet(Engine& engine, const QString& connection, bool isR2, const QString& user,
              std::function<void(const NewKey&)> made, QWidget* parent = nullptr);

  NewKeyModel& model() const { return *m_model; }
  QLineEdit* nameField() const { return m_name; }
  QComboBox* accessPicker() const { return m_access; }
  QCheckBox* allBucketsBox() const { return m_all; }
  QWidget* bucketList() const { return m_bucketScroll; }
  QLabel* errorLabel() const { return m_error; }
  QPushButton* createButton() const { return m_create; }
  QPushButton* cancelButton() const { return m_cancel; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  void rebuildBuckets();

  NewKeyModel* m_model;
  std::function<void(const NewKey&)> m_made;
  QLineEdit* m_name = nullptr;
  QComboBox* m_access = nullptr;
  QCheckBox* m_all = nullptr;
  QWidget* m_bucketScroll = nullptr;
  QVBoxLayout* m_bucketRows = nullptr;
  QStringList m_shownBuckets;
  QLabel* m_hint = nullptr;
  QLabel* m_error;
  QWidget* m_working;
  QPushButton* m_cancel;
  QPushButton* m_create;
  bool m_loaded = false;
};

class CreatedKeySheet : public QDialog {
  Q_OBJECT

 public:
  CreatedKeySheet(const NewKey& key, bool isR2, QWidget* parent = nullptr);

  QPushButton* doneButton() const { return m_done; }

 private:
  void credential(QVBoxLayout* column, const QString& label, const QString& value, bool secret);

  QPushButton* m_done;
};

}  // namespace vfsapp
