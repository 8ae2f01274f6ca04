// The Access Keys / API Tokens tab of the Buckets & Keys sheet over a KeysModel: the IAM user
// picker (IAM only), the table of keys or tokens with the "This connection" badge, its row menu
// (Copy …ID, Activate or Deactivate, Delete… / Revoke…), the bottom bar (new, delete, Activate or
// Deactivate, the last failure, Reload), the delete confirmation and the new-key and created-key
// sheets. For a service whose keys aren't managed here, only the note why.
#pragma once

#include "Admin/KeysModel.h"
#include "Views/Admin/AdminTablePane.h"

class QComboBox;
class QPushButton;

namespace vfsapp {

class KeysPane : public AdminTablePane {
  Q_OBJECT

 public:
  KeysPane(Engine& engine, const ConnectionItem& connection, const StorageAdmin& admin,
           QWidget* parent = nullptr);

  KeysModel& model() const { return *m_model; }
  QComboBox* userPicker() const { return m_users; }
  QPushButton* toggleButton() const { return m_toggle; }

  // The row menu for the key at `row` (Copy …ID, Activate or Deactivate, Delete… / Revoke…).
  QMenu* menuFor(int row) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  void confirmDelete(const AccessKey& key);
  // Activates or deactivates `key`; deactivating the connection's own key asks first.
  void toggle(const AccessKey& key);
  void showNewSheet();
  void showCreated(const NewKey& key);

  Engine& m_engine;
  KeysModel* m_model;
  QComboBox* m_users = nullptr;
  QWidget* m_toggleDivider = nullptr;
  QPushButton* m_toggle = nullptr;
  bool m_started = false;
};

}  // namespace vfsapp
