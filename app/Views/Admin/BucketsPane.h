// The Buckets tab of the Buckets & Keys sheet over a BucketsModel: the table of buckets with
// their creation times, its row menu (Open, Settings…, Delete…), the bottom bar (new, delete,
// Open, Settings…, the last failure, the count, Reload), the New Bucket sheet, the delete
// confirmation and the bucket settings sheet.
#pragma once

#include <QWidget>
#include <functional>

#include "Admin/BucketsModel.h"
#include "Models/ListModel.h"
#include "Views/Admin/AdminParts.h"

class QAbstractButton;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;

namespace vfsapp {

class BucketsPane : public QWidget {
  Q_OBJECT

 public:
  // `open` shows a bucket in the browser (the sheet closes first).
  BucketsPane(Engine& engine, const ConnectionItem& connection, const StorageAdmin& admin,
              std::function<void(const QString&)> open, QWidget* parent = nullptr);

  BucketsModel& model() const { return *m_model; }
  QTableView* table() const { return m_table; }
  QAbstractButton* addButton() const { return m_add; }
  QAbstractButton* removeButton() const { return m_remove; }
  QPushButton* openButton() const { return m_openButton; }
  QPushButton* settingsButton() const { return m_settings; }
  QAbstractButton* reloadButton() const { return m_reload; }
  QLabel* errorLabel() const { return m_error; }
  QLabel* countLabel() const { return m_count; }
  bool showsEmptyMessage() const;
  bool showsSpinner() const;

  // The row menu for the bucket at `row`; nullptr when there is none (tests drive it too).
  QMenu* menuFor(int row);

 Q_SIGNALS:
  // The bucket settings sheet or a confirmation came on screen (tests).
  void sheetShown(QWidget* sheet);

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
  QTableView* m_table;
  AdminParts::TableOverlay* m_overlay;
  QAbstractButton* m_add;
  QAbstractButton* m_remove;
  QPushButton* m_openButton;
  QPushButton* m_settings;
  QLabel* m_error;
  QLabel* m_count;
  QAbstractButton* m_reload;
  bool m_loaded = false;
  bool m_syncing = false;
};

}  // namespace vfsapp
