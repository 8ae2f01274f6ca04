/*
 * Keeps at most one sheet per browser view, held by a QPointer.
 */
#include "Views/Garage/GarageActions.h"

#include "Browser/BrowserState.h"
#include "Views/Browser/BrowserView.h"

namespace vfsapp {

GarageActions::GarageActions(BrowserView& view) : QObject(&view), m_view(view) {}

void GarageActions::open() {
  if (m_sheet) {
    m_sheet->raise();
    m_sheet->activateWindow();
    return;
  }
  BrowserState& state = m_view.state();
  m_sheet = new GarageAdminView(state.services().engine, state.connection(), &m_view);
  // Closing deletes the sheet, which turns m_sheet null, so the next open() builds a new one.
  m_sheet->setAttribute(Qt::WA_DeleteOnClose);
  m_sheet->setWindowModality(Qt::WindowModal);
  connect(m_sheet, &QDialog::finished, this, [this] { m_view.state().reload(); });
  m_sheet->open();
}

}  // namespace vfsapp
