// Storage administration in a file browser: presents the Buckets & Keys sheet when the browser
// asks for it (opening a bucket there shows it in the browser; closing the sheet otherwise
// reloads the folder, since buckets may have come or gone) and the bucket settings sheet of a
// bucket (closing it reloads nothing). A child of the BrowserView it serves.
#pragma once

#include <QObject>
#include <QPointer>

namespace vfsapp {

class BrowserView;
class BucketSettingsView;
class StorageAdminView;

class AdminActions : public QObject {
  Q_OBJECT

 public:
  explicit AdminActions(BrowserView& view);

  // The sheet on screen, if any (tests).
  StorageAdminView* adminSheet() const { return m_admin; }
  BucketSettingsView* settingsSheet() const { return m_settings; }

  void showStorageAdmin();
  void showBucketSettings(const QString& bucket);

 private:
  BrowserView& m_view;
  QPointer<StorageAdminView> m_admin;
  QPointer<BucketSettingsView> m_settings;
};

}  // namespace vfsapp
