/*
 * Keeps one sheet per browser: open() raises the existing DiskView or builds a new one as a child
 * of the browser.
 */
#include "Views/Disk/DiskTools.h"

#include "Browser/BrowserState.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Disk/DiskView.h"

namespace vfsapp {

DiskTools::DiskTools(BrowserView& view) : QObject(&view), m_view(view) {}

void DiskTools::open() {
  if (m_sheet) {
    m_sheet->raise();
    m_sheet->activateWindow();
    return;
  }
  BrowserState& state = m_view.state();
  m_sheet = new DiskView(state.services().diskScans, state.services().engine, state.connection(),
                         &m_view);
  // Closing deletes the sheet, which also nulls the QPointer m_sheet, so the next open() builds a
  // fresh one.
  m_sheet->setAttribute(Qt::WA_DeleteOnClose);
  m_sheet->setWindowModality(Qt::WindowModal);
  m_sheet->open();
}

}  // namespace vfsapp
