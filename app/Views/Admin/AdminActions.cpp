/*
 * Opens the two storage administration sheets as window-modal dialogs over a browser, with at most
 * one of each at a time. A sheet deletes itself on closing, which clears its guarded pointer and
 * lets the next request open a new one.
 */
#include "Views/Admin/AdminActions.h"

#include "Browser/BrowserState.h"
#include "Views/Admin/BucketSettingsView.h"
#include "Views/Admin/StorageAdminView.h"
#include "Views/Browser/BrowserView.h"

namespace vfsapp {

AdminActions::AdminActions(BrowserView& view) : QObject(&view), m_view(view) {}

void AdminActions::showStorageAdmin() {
  if (m_admin) return;
  BrowserState& state = m_view.state();
  // The sheet's callback keeps a guarded pointer, so it does nothing once the view is gone.
  QPointer<BrowserView> view(&m_view);
  m_admin = new StorageAdminView(
      state.services().engine, state.connection(),
      [view](const QString& bucket) {
        if (view) view->state().navigate(bucket, true);
      },
      &m_view);
  m_admin->setAttribute(Qt::WA_DeleteOnClose);
  m_admin->setWindowModality(Qt::WindowModal);
  StorageAdminView* sheet = m_admin;
  connect(sheet, &QDialog::finished, this, [this, sheet] {
    // Buckets may have been created or deleted; an opened bucket already loads.
    if (!sheet->openedBucket()) m_view.state().reload();
  });
  m_admin->open();
}

void AdminActions::showBucketSettings(const QString& bucket) {
  if (m_settings) return;
  BrowserState& state = m_view.state();
  m_settings = new BucketSettingsView(state.services().engine, state.connection(), bucket, &m_view);
  m_settings->setAttribute(Qt::WA_DeleteOnClose);
  m_settings->setWindowModality(Qt::WindowModal);
  m_settings->open();
}

}  // namespace vfsapp
