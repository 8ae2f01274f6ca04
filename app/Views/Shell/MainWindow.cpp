/*
 * Puts a RootView in the centre of the window and fills the menu bar with actions owned by
 * Commands. The windows share those actions, so closing one window leaves them alive for the
 * others. RootView, not this class, keeps the title up to date.
 */
#include "Views/Shell/MainWindow.h"

#include <QAction>
#include <QMenuBar>

#include "Views/Shell/Commands.h"
#include "Views/Shell/RootView.h"

namespace vfsapp {

MainWindow::MainWindow(AppState& state, Thumbnails& thumbnails, DiskScans& diskScans,
                       Commands& commands, const BrowserAreas& areas, QWidget* parent)
    : QMainWindow(parent) {
  // Closing deletes the window and its RootView, so a pointer kept elsewhere must be guarded.
  setAttribute(Qt::WA_DeleteOnClose);
  // A starting value only: the RootView made below sets the title again during its own
  // construction.
  setWindowTitle(QStringLiteral("VantrelFS"));
  setMinimumSize(900, 520);
  m_root = new RootView(state, thumbnails, diskScans, areas, this);
  setCentralWidget(m_root);

  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(commands.newWindow);
  file->addAction(commands.newConnection);
  file->addSeparator();
  file->addAction(commands.closeWindow);
  file->addAction(commands.quit);
  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  edit->addAction(commands.settings);
  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->addAction(commands.showHidden);
  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->addAction(commands.help);
  help->addAction(commands.whatsNew);
  help->addSeparator();
  help->addAction(commands.website);
  // Without an application menu on Linux, the update check and the application information
  // close the Help menu.
  help->addSeparator();
  help->addAction(commands.checkForUpdates);
  help->addAction(commands.about);

  // The shared actions' shortcuts act in this window.
  addActions({commands.newWindow, commands.newConnection, commands.quit, commands.settings,
              commands.showHidden, commands.help});
  connect(commands.closeWindow, &QAction::triggered, this, [this] {
    // Each open window hears the shared action, so all but the active one must ignore it.
    if (isActiveWindow()) close();
  });
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  Q_EMIT shown();
}

}  // namespace vfsapp
