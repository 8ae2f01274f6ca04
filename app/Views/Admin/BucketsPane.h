// The Buckets tab of the Buckets & Keys sheet over a BucketsModel: the table of buckets with
// their creation times, its row menu (Open, Settings…, Delete…), the bottom bar (new, delete,
// Open, Settings…, the last failure, the count, Reload), the New Bucket sheet, the delete
// confirmation and the bucket settings sheet.
#pragma once

#include <functional>

#include "Admin/BucketsModel.h"
#include "Models/ListModel.h"
#include "Views/Admin/AdminTablePane.h"

class QLabel;
class QPushButton;

namespace vfsapp {

class BucketsPane : public AdminTablePane {
  Q_OBJECT

 public:
  // `open` shows a bucket in the browser (the sheet closes first).
  BucketsPane(Engine& engine, const ConnectionItem& connection, const StorageAdmin& admin,
              std::function<void(const QString&)> open, QWidget* parent = nullptr);

  BucketsModel& model() const { return *m_model; }
  QPushButton* openButton() const { return m_openButton; }
  QPushButton* settingsButton() const { return m_settings; }
  QLabel* countLabel() const { return m_count; }

  // The row menu for the bucket at `row` (Open, Settings…, Delete…).
  QMenu* menuFor(int row) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  void openBucket(const QString& name);
  void showSettings(const QString& name);
  void confirmDelete(const Entry& bucket);
  void showCreateSheet();

  Engine& m_engine;
  BucketsModel* m_model;
  std::function<void(const QString&)> m_open;
  ListModel<Entry>* m_rows;
  QPushButton* m_openButton;
  QPushButton* m_settings;
  QLabel* m_count;
  bool m_loaded = false;
};

}  // namespace vfsapp
