/*
 * Builds one shared QAction per application command and wires each to whatever carries it out: the
 * updater, the notifications, the browser preferences, qApp, or a signal of this object that the
 * shell answers. closeWindow is the exception: it gets no handler here, because MainWindow
 * connects it for each window. The updater and the notifications are held by reference, so both
 * must outlive these actions.
 */
#include "Views/Shell/Commands.h"

#include <QAction>
#include <QApplication>

#include "Browser/BrowserPreferences.h"
#include "Platform/Notifications.h"
#include "Platform/Preferences.h"
#include "Platform/Updater.h"

namespace vfsapp {

QUrl Commands::releaseNotesAddress() {
  return QUrl(QStringLiteral("https://vantrel.io/vantrelfs/releases"));
}
QUrl Commands::websiteAddress() { return QUrl(QStringLiteral("https://vantrel.io/vantrelfs")); }

Commands::Commands(Updater& updater, Notifications& notifications, QObject* parent)
    : QObject(parent), m_updater(updater) {
  auto make = [this](const QString& text, const QKeySequence& keys = {}) {
    auto* action = new QAction(text, this);
    action->setShortcut(keys);
    return action;
  };
  newWindow = make(tr("New Window"), QKeySequence::New);
  newConnection =
      make(QStringLiteral("New Connection…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
  closeWindow = make(tr("Close Window"), QKeySequence::Close);
  quit = make(tr("Quit VantrelFS"), QKeySequence::Quit);
  // The role lets Qt move the action into the application menu on macOS; elsewhere it stays where
  // the menu bar puts it.
  quit->setMenuRole(QAction::QuitRole);
  // Linux has no standard key for settings: Ctrl+, as most desktop applications use.
  settings = make(tr("Settings…"), QKeySequence::Preferences);
  if (settings->shortcut().isEmpty()) settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
  settings->setMenuRole(QAction::PreferencesRole);
  showHidden = make(QStringLiteral("Show Hidden Files"),
                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Period));
  showHidden->setCheckable(true);
  // Set before toggled is connected below, so loading the stored value doesn't write it back.
  showHidden->setChecked(Preferences::boolean(Preferences::kShowHidden, false));
  help = make(QStringLiteral("VantrelFS Help"), QKeySequence::HelpContents);
  whatsNew = make(QStringLiteral("What's New in VantrelFS…"));
  website = make(QStringLiteral("VantrelFS Website"));
  checkForUpdates = make(QStringLiteral("Check for Updates…"));
  about = make(tr("About VantrelFS"));
  about->setMenuRole(QAction::AboutRole);

  connect(newWindow, &QAction::triggered, this, &Commands::newWindowRequested);
  connect(newConnection, &QAction::triggered, this,
          [&notifications] { notifications.postNewConnection(); });
  // Queued, so the handlers of the click return to the event loop before the application begins to
  // quit.
  connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  connect(settings, &QAction::triggered, this, &Commands::settingsRequested);
  // One setting with every browser: they arrange their lists again, and follow one another.
  connect(showHidden, &QAction::toggled, this,
          [](bool on) { BrowserPreferences::setShowHidden(on); });
  // This can't go round in circles with the toggled handler above: QAction emits toggled only when
  // the checked state really changes.
  connect(&BrowserPreferences::instance(), &BrowserPreferences::changed, showHidden,
          [this] { showHidden->setChecked(BrowserPreferences::showHidden()); });
  connect(help, &QAction::triggered, this, &Commands::helpRequested);
  connect(whatsNew, &QAction::triggered, this,
          [this] { Q_EMIT addressRequested(releaseNotesAddress()); });
  connect(website, &QAction::triggered, this,
          [this] { Q_EMIT addressRequested(websiteAddress()); });
  connect(checkForUpdates, &QAction::triggered, &m_updater, &Updater::checkForUpdates);
  connect(about, &QAction::triggered, this, &Commands::aboutRequested);
  connect(&m_updater, &Updater::canCheckForUpdatesChanged, this, &Commands::updateCheckEnabled);
  // The signal tells only of later changes, so the starting state is read once here.
  updateCheckEnabled();
}

void Commands::updateCheckEnabled() { checkForUpdates->setEnabled(m_updater.checkEnabled()); }

}  // namespace vfsapp
