/*
 * Builds a separate top-level window whose one centred label says the help library is empty; it
 * loads nothing and handles no input.
 */
#include "Views/HelpWindow.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vfsapp {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("VantrelFS Help"));
  resize(940, 640);
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(tr("The help library has no pages yet."), this);
  text->setAlignment(Qt::AlignCenter);
  layout->addWidget(text);
}

}  // namespace vfsapp
