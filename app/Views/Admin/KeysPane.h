// The Access Keys / API Tokens tab of the Buckets & Keys sheet over a KeysModel: the IAM user
// picker (IAM only), the table of keys or tokens with the "This connection" badge, its row menu
// (Copy …ID, Activate or Deactivate, Delete… / Revoke…), the bottom bar (new, delete, Activate or
// Deactivate, the last failure, Reload), the delete confirmation and the new-key and created-key
// sheets. For a service whose keys aren't managed here, only the note why.
#pragma once

#include <QWidget>

#include "Admin/KeysModel.h"
#include "Views/Admin/AdminParts.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;

namespace vfsapp {

class KeysPane : public QWidget {
  Q_OBJECT

 public:
  KeysPane(Engine& engine, const ConnectionItem& connection, const StorageAdmin& admin,
           QWidget* parent = nullptr);

  KeysModel& model() const { return *m_model; }
  QTableView* table() const { return m_table; }
  QComboBox* userPicker() const { return m_users; }
  QAbstractButton* addButton() const { return m_add; }
  QAbstractButton* removeButton() const { return m_remove; }
  QPushButton* toggleButton() const { return m_toggle; }
  QAbstractButton* reloadButton() const { return m_reload; }
  QLabel* errorLabel() const { return m_error; }
  bool showsEmptyMessage() const;
  bool showsSpinner() const;

  // The row menu for the key at `row`; nullptr when there is none (tests drive it too).
  QMenu* menuFor(int row);

 Q_SIGNALS:
  // A confirmation, the new-key sheet or the created-key sheet came on screen (tests).
  void sheetShown(QWidget* sheet);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  void confirmDelete(const AccessKey& key);
  void showNewSheet();
  void showCreated(const NewKey& key);

  Engine& m_engine;
  KeysModel* m_model;
  QComboBox* m_users = nullptr;
  QTableView* m_table = nullptr;
  AdminParts::TableOverlay* m_overlay = nullptr;
  QAbstractButton* m_add = nullptr;
  QAbstractButton* m_remove = nullptr;
  QWidget* m_toggleDivider = nullptr;
  QPushButton* m_toggle = nullptr;
  QLabel* m_error = nullptr;
  QAbstractButton* m_reload = nullptr;
  bool m_started = false;
  bool m_syncing = false;
};

}  // namespace vfsapp
