// The Buckets & Keys sheet of one S3-type connection, 860 × 600: the header (the connection's
// icon, title, the provider's subtitle and the Buckets / Access Keys picker), the pane of the
// chosen tab once "admin.info" has answered (a spinner until then, "Can't manage this
// connection" when it failed) and "Done" (Escape). Opening a bucket from the pane closes the
// sheet first and then calls `open`.
#pragma once

#include <QDialog>
#include <functional>

#include "Admin/StorageAdminModel.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace vfsapp {

class BucketsPane;
class KeysPane;

class StorageAdminView : public QDialog {
  Q_OBJECT

 public:
  StorageAdminView(Engine& engine, const ConnectionItem& connection,
                   std::function<void(const QString&)> open, QWidget* parent = nullptr);

  StorageAdminModel& model() const { return *m_model; }
  QLabel* subtitleLabel() const { return m_subtitle; }
  QPushButton* bucketsTab() const { return m_bucketsTab; }
  QPushButton* keysTab() const { return m_keysTab; }
  QPushButton* doneButton() const { return m_done; }
  // The buckets pane while it shows; nullptr otherwise.
  BucketsPane* bucketsPane() const { return m_buckets; }
  // The keys pane while it shows; nullptr otherwise.
  KeysPane* keysPane() const { return m_keys; }
  // What the content area shows: "loading", "error", "buckets" or "keys".
  QString content() const;
  // A bucket was opened from the pane (the sheet closed for it).
  bool openedBucket() const { return m_openedBucket; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  void showPane();

  StorageAdminModel* m_model;
  std::function<void(const QString&)> m_open;
  QLabel* m_subtitle;
  QPushButton* m_bucketsTab;
  QPushButton* m_keysTab;
  QStackedWidget* m_content;
  QWidget* m_loading;
  QWidget* m_failed = nullptr;
  QWidget* m_pane = nullptr;
  BucketsPane* m_buckets = nullptr;
  KeysPane* m_keys = nullptr;
  QPushButton* m_done;
  bool m_openedBucket = false;
};

}  // namespace vfsapp
