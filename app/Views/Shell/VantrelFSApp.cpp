/*
 * Builds the shell around one AppState and wires it up: command signals open windows, store
 * changes redraw the tray icon, and changes of preference or tray host end in applyPresence(),
 * which settles both the icon's visibility and whether closing the last window quits. Windows are
 * made on demand and held through QPointer, so a deleted one reads as null. The constructor's
 * order counts: updateTrayIcon() and applyPresence() need m_tray, and applyAccent() needs the
 * palette saved just before it.
 */
#include "Views/Shell/VantrelFSApp.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTimer>

#include "App/LinkRouter.h"
#include "Browser/Thumbnails.h"
#include "Disk/DiskScans.h"
#include "Platform/Preferences.h"
#include "Platform/Updater.h"
#include "Stores/AccentStore.h"
#include "Views/Help/HelpWindow.h"
#include "Views/Settings/SettingsWindow.h"
#include "Views/Shell/Areas.h"
#include "Views/Shell/Commands.h"
#include "Views/Shell/MainWindow.h"
#include "Views/Shell/RootView.h"
#include "Views/Shell/TrayMenu.h"

namespace vfsapp {

VantrelFSApp::VantrelFSApp() : VantrelFSApp(Options{}) {}

// Members are initialised in the order the header declares them, so m_state exists before its
// engine goes to m_thumbnails, and m_updater is set before Commands gets it. Of the options, just
// the state is moved from; trayAvailable is read again in the body.
VantrelFSApp::VantrelFSApp(Options options)
    : m_state(std::make_unique<AppState>(std::move(options.state))),
      m_thumbnails(std::make_unique<Thumbnails>(m_state->engine(), ThumbnailChain::standard())),
      m_diskScans(std::make_unique<DiskScans>()),
      m_updater(options.updater ? options.updater : &Updater::shared()),
      m_commands(new Commands(*m_updater, m_state->notifications(), this)),
      m_trayAvailable(options.trayAvailable.value_or(QSystemTrayIcon::isSystemTrayAvailable())) {
  connect(m_commands, &Commands::newWindowRequested, this, &VantrelFSApp::openMainWindow);
  connect(m_commands, &Commands::helpRequested, this, &VantrelFSApp::openHelp);
  connect(m_commands, &Commands::settingsRequested, this, &VantrelFSApp::openSettings);
  connect(m_commands, &Commands::addressRequested, this,
          [](const QUrl& url) { QDesktopServices::openUrl(url); });
  // Without a hello from the engine the version is empty and the box reads "VantrelFS " with
  // nothing after it.
  connect(m_commands, &Commands::aboutRequested, this, [this] {
    const auto& hello = m_state->engine().hello();
    QMessageBox::about(nullptr, tr("About VantrelFS"),
                       QStringLiteral("VantrelFS %1").arg(hello ? hello->version : QString()));
  });

  m_trayMenu = std::make_unique<TrayMenu>(*m_state, *m_commands, *m_updater);
  connect(m_trayMenu.get(), &TrayMenu::openWindowRequested, this, &VantrelFSApp::showMainWindow);
  m_tray = new QSystemTrayIcon(this);
  m_tray->setToolTip(QStringLiteral("VantrelFS"));
  m_tray->setContextMenu(m_trayMenu.get());
  // Other reasons, such as the request for the context menu, are left alone, so opening the menu
  // doesn't also bring a window forward.
  connect(m_tray, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) showMainWindow();
          });
  connect(&m_state->transfers(), &TransfersStore::changed, this, &VantrelFSApp::updateTrayIcon);
  connect(&m_state->jobs(), &JobsStore::changed, this, &VantrelFSApp::updateTrayIcon);
  // The two connections above report later changes only; this sets the first icon, before
  // applyPresence() may make it visible.
  updateTrayIcon();
  if (!options.trayAvailable) {
    // Qt has no signal for a tray host that comes or goes (a panel started after the
    // application, or restarted): ask again every few seconds.
    auto* poll = new QTimer(this);
    poll->setInterval(kTrayPollMs);
    connect(poll, &QTimer::timeout, this,
            [this] { trayAvailabilityChanged(QSystemTrayIcon::isSystemTrayAvailable()); });
    poll->start();
  }
  applyPresence();
  m_systemPalette = QApplication::palette();
  connect(&AccentStore::shared(), &AccentStore::choiceChanged, this, &VantrelFSApp::applyAccent);
  applyAccent();
}

// The windows were given references to the state, thumbnails and disk scans, so they go here,
// before the members are destroyed. Entries of windows already deleted are null, and deleting null
// does nothing.
VantrelFSApp::~VantrelFSApp() {
  for (const auto& w : m_windows) delete w.data();
  delete m_help.data();
  delete m_settings.data();
}

// Keeps the order of opening, so the last entry is the window opened most recently; null entries
// of deleted windows stay in m_windows and are skipped.
QList<MainWindow*> VantrelFSApp::mainWindows() const {
  QList<MainWindow*> open;
  for (const auto& w : m_windows)
    if (w) open.append(w);
  return open;
}

MainWindow* VantrelFSApp::openMainWindow() {
  auto* window =
      new MainWindow(*m_state, *m_thumbnails, *m_diskScans, *m_commands, applicationAreas());
  m_windows.append(window);
  // Connected before show(), so the first showing can already reach applyPresence().
  connect(window, &MainWindow::shown, this, &VantrelFSApp::applyPresence);
  window->resize(1100, 680);
  window->show();
  return window;
}

MainWindow* VantrelFSApp::showMainWindow() {
  const QList<MainWindow*> open = mainWindows();
  // The window the application-wide commands act on, so "New Connection…" from the tray opens
  // its editor in the window brought forward.
  MainWindow* window = open.isEmpty() ? openMainWindow() : open.last();
  // The front view's window counts only if it is one of this object's open windows; otherwise the
  // most recently opened one stays chosen.
  if (RootView* front = RootView::front())
    if (auto* used = qobject_cast<MainWindow*>(front->window()); used && open.contains(used))
      window = used;
  // Restores a minimised window, which raise() alone would not do.
  window->showNormal();
  window->raise();
  window->activateWindow();
  return window;
}

void VantrelFSApp::openHelp() {
  // Closing deletes the window and clears the QPointer, so the next call makes a new one; until
  // then the same window is brought forward.
  if (!m_help) m_help = new HelpWindow;
  m_help->setAttribute(Qt::WA_DeleteOnClose);
  m_help->show();
  m_help->raise();
  m_help->activateWindow();
}

void VantrelFSApp::openSettings() {
  // The signal is connected only on creation, so reopening a live window doesn't connect
  // applyPresence() twice.
  if (!m_settings) {
    m_settings = new SettingsWindow(m_state->connections(), m_state->settingsService(), *m_updater);
    m_settings->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_settings, &SettingsWindow::presenceChanged, this, &VantrelFSApp::applyPresence);
  }
  m_settings->show();
  m_settings->raise();
  m_settings->activateWindow();
}

bool VantrelFSApp::trayInserted() const {
  return Preferences::appPresence() != QLatin1String("dock");
}

void VantrelFSApp::applyPresence() {
  m_trayShown = trayInserted() && m_trayAvailable;
  if (m_trayAvailable) m_tray->setVisible(m_trayShown);
  // Linux has no Dock to leave: what "menuBar" changes is that closing the last window keeps
  // the application running in the tray, and only while the tray icon is really there.
  qApp->setQuitOnLastWindowClosed(!m_trayShown);
  Q_EMIT presenceApplied();
}

// The poll mostly repeats the known answer and stops at the first line. If the host goes while
// "both" is stored, trayRemoved() stores "dock" and a returning host gets no icon; with "menuBar"
// the icon comes back. m_trayAvailable is updated first because applyPresence() reads it on either
// path.
void VantrelFSApp::trayAvailabilityChanged(bool available) {
  if (available == m_trayAvailable) return;
  const bool wasShown = m_trayShown;
  m_trayAvailable = available;
  if (!available && wasShown) {
    // The tray took the icon away: the removal rule applies ("both" becomes "dock").
    trayRemoved();
    return;
  }
  // A new tray host: the icon docks there afresh.
  if (available) m_tray->setVisible(false);
  applyPresence();
}

void VantrelFSApp::trayRemoved() {
  if (Preferences::appPresence() == QLatin1String("both"))
    Preferences::setText(QString::fromLatin1(Preferences::kAppPresence), QStringLiteral("dock"));
  applyPresence();
}

// The window is brought up before the link is opened. With the AppState as the timer's context,
// the call is dropped if that object is destroyed first.
void VantrelFSApp::handleLink(const QString& link) {
  showMainWindow();
  if (link.isEmpty()) return;
  // The link's work starts from the event loop; openLink itself returns at once.
  QTimer::singleShot(0, m_state.get(),
                     [state = m_state.get(), link] { state->links().openLink(link); });
}

void VantrelFSApp::updateTrayIcon() {
  m_trayAttention = TrayMenu::needsAttention(*m_state);
  m_tray->setIcon(TrayMenu::icon(m_trayAttention));
}

}  // namespace vfsapp

namespace vfsapp {

// Starts from the saved palette, not the current one, so a choice without a colour brings back the
// system's highlight instead of keeping the previous accent.
void VantrelFSApp::applyAccent() {
  QPalette palette = m_systemPalette;
  if (auto colour = AccentStore::color(AccentStore::shared().choice())) {
    palette.setColor(QPalette::Highlight, *colour);
  }
  QApplication::setPalette(palette);
}

}  // namespace vfsapp
