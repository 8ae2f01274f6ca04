/*
 * Fills a top-level window with a HelpView on the bundled help library; as its child, the view is
 * deleted with the window.
 */
#include "Views/Help/HelpWindow.h"

#include <QVBoxLayout>

#include "Views/Help/HelpView.h"

namespace vfsapp {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("VantrelFS Help"));
  resize(940, 640);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_view = new HelpView(HelpLibrary::bundled(), this);
  layout->addWidget(m_view);
}

}  // namespace vfsapp
