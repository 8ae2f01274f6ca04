// The application shell against the real engine: menus and their enabling, presence and the tray,
// the banners and their actions, links, the help and settings windows.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include "Browser/BrowserState.h"
#include "Browser/Thumbnails.h"
#include "Client/Empty.h"
#include "Disk/DiskScans.h"
#include "Models/RecordModel.h"
#include "Platform/Notifications.h"
#include "Platform/Preferences.h"
#include "Platform/Updater.h"
#include "Records/ConnectionPrefill.h"
#include "Stores/AccentStore.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Help/HelpWindow.h"
#include "Views/Settings/GeneralTab.h"
#include "Views/Settings/PresenceCard.h"
#include "Views/Settings/SettingsWindow.h"
#include "Views/Shell/Commands.h"
#include "Views/Shell/MainWindow.h"
#include "Views/Shell/RootView.h"
#include "Views/Shell/TrayMenu.h"
#include "Views/Shell/VantrelFSApp.h"
#include "Views/Sidebar/SidebarView.h"
#include "Views/Widgets/ErrorBanner.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// Separators become "-", so one list comparison checks the titles, their order and the grouping.
QStringList texts(const QList<QAction*>& actions) {
  QStringList out;
  for (QAction* a : actions) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

// Titles are compared with their mnemonic mark, so callers pass "&File", not "File". Without a
// match the result is nullptr.
QMenu* menu(MainWindow* window, const QString& title) {
  for (QAction* a : window->menuBar()->actions())
    if (a->text() == title) return a->menu();
  return nullptr;
}

// An empty value removes the key instead of storing an empty text, which gives the "nothing
// stored" case. Tests that change the presence end with setPresence({}) so the next one starts
// from there.
void setPresence(const QString& value) {
  if (value.isEmpty())
    Preferences::open()->remove(QString::fromLatin1(Preferences::kAppPresence));
  else
    Preferences::setText(QString::fromLatin1(Preferences::kAppPresence), value);
}

// Runs the event loop while waiting and returns false after 30 seconds, so callers wrap it in
// QVERIFY.
bool engineReady(VantrelFSApp& app) {
  return QTest::qWaitFor(
      [&] { return app.state().engine().status().kind == Engine::Status::Ready; }, 30000);
}

}  // namespace

// Qt Test runs the private slots in the order of declaration, and a slot ending in _data feeds
// rows to the one it is named after. Each test declares its engine before its VantrelFSApp, so the
// application is destroyed first, while the engine object still exists.
class ShellTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  void menusHoldTheCommandsWithStandardKeys() {
    test::RealEngine engine;
    VantrelFSApp app;
    MainWindow* window = app.openMainWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("VantrelFS"));
    QCOMPARE(window->minimumSize(), QSize(900, 520));
    QCOMPARE(texts(menu(window, "&File")->actions()),
             (QStringList{"New Window", "New Connection…", "-", "Close Window", "Quit VantrelFS"}));
    QCOMPARE(texts(menu(window, "&View")->actions()), QStringList{"Show Hidden Files"});
    QCOMPARE(texts(menu(window, "&Help")->actions()),
             (QStringList{"VantrelFS Help", "What's New in VantrelFS…", "-", "VantrelFS Website",
                          "-", "Check for Updates…", "About VantrelFS"}));
    Commands& c = app.commands();
    QCOMPARE(c.newConnection->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    QCOMPARE(c.showHidden->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Period));
    QCOMPARE(c.help->shortcut(), QKeySequence(QKeySequence::HelpContents));
    QCOMPARE(c.newWindow->shortcut(), QKeySequence(QKeySequence::New));
    // Only the form of the addresses is checked, valid and absolute; nothing is opened or fetched.
    QVERIFY(Commands::releaseNotesAddress().isValid() &&
            !Commands::releaseNotesAddress().isRelative());
    QVERIFY(Commands::websiteAddress().isValid() && !Commands::websiteAddress().isRelative());
    // New Window: a second main window on the same state.
    c.newWindow->trigger();
    QCOMPARE(app.mainWindows().size(), 2);
  }

  // Every command of a window has a key of its own: on the jobs screen Ctrl+N opens a new
  // window (Qt runs neither of two actions that share a key).
  void oneKeyPerCommandOnEveryScreen() {
    test::RealEngine engine;
    VantrelFSApp app;
    MainWindow* window = app.openMainWindow();
    // Shortcuts go to the active window, so the key press at the end depends on this wait.
    QVERIFY(QTest::qWaitForWindowActive(window));
    for (const auto& item : {SidebarItem::jobs(), SidebarItem::transfers(),
                             SidebarItem::connection(QStringLiteral("local"))}) {
      app.state().session().setSelection(item);
      // The screen changes with the selection; collecting actions before its detail is visible
      // could miss those of the new screen.
      QTRY_VERIFY(window->rootView()->detail()->isVisible());
      // The window's reachable commands: its menus' and those of the widgets on screen.
      QSet<QAction*> actions;
      // A set, because an action can sit in a menu and also on a visible widget; counted twice, it
      // would look like a clash with itself.
      for (QAction* top : window->menuBar()->actions())
        if (top->menu())
          for (QAction* a : top->menu()->actions()) actions.insert(a);
      // An action counts when at least one widget it was added to is visible, which leaves out
      // those belonging to hidden screens.
      for (QAction* a : window->findChildren<QAction*>())
        for (QObject* o : a->associatedObjects())
          if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible()) actions.insert(a);
      // Groups the titles of enabled actions by key; disabled ones can't answer a shortcut and are
      // skipped. Two titles under one key fail the test with a message that names the key and both
      // of them.
      QMap<QString, QStringList> byKey;
      for (QAction* a : actions)
        if (a->isEnabled())
          for (const QKeySequence& key : a->shortcuts()) byKey[key.toString()] << a->text();
      for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        QVERIFY2(it.value().size() == 1, qPrintable(it.key() + QStringLiteral(": ") +
                                                    it.value().join(QStringLiteral(", "))));
    }
    app.state().session().setSelection(SidebarItem::jobs());
    QTRY_VERIFY(window->rootView()->detail()->isVisible());
    window->rootView()->detail()->setFocus();
    // A real key press instead of trigger(): it goes through Qt's shortcut handling, where two
    // actions sharing Ctrl+N would be ambiguous and no window would open.
    QTest::keyClick(window->rootView()->detail(), Qt::Key_N, Qt::ControlModifier);
    QTRY_COMPARE(app.mainWindows().size(), 2);
  }

  // The command is enabled only with both a feed and an updater that can check, so row two, which
  // can check but has no feed, stays disabled. The tray entry depends on the feed alone: row three
  // has it in the menu, but disabled.
  void checkForUpdatesEnabling_data() {
    QTest::addColumn<QString>("feed");
    QTest::addColumn<bool>("canCheck");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("inTray");
    QTest::newRow("no feed") << "" << false << false << false;
    QTest::newRow("no feed, framework could check") << "" << true << false << false;
    QTest::newRow("feed, not yet") << "https://example.com/feed.xml" << false << false << true;
    QTest::newRow("feed, can check") << "https://example.com/feed.xml" << true << true << true;
  }
  void checkForUpdatesEnabling() {
    QFETCH(QString, feed);
    QFETCH(bool, canCheck);
    QFETCH(bool, enabled);
    QFETCH(bool, inTray);
    test::RealEngine engine;
    // Declared before the application, which keeps a plain pointer to it and so must be destroyed
    // first.
    Updater updater(feed);
    VantrelFSApp::Options options;
    options.updater = &updater;
    VantrelFSApp app(std::move(options));
    updater.setCanCheckForUpdates(canCheck);  // arrives after the commands exist
    QCOMPARE(app.commands().checkForUpdates->isEnabled(), enabled);
    QCOMPARE(app.trayMenu()->checkForUpdates() != nullptr, inTray);
    if (inTray) QCOMPARE(app.trayMenu()->checkForUpdates()->isEnabled(), canCheck);
    // The spy is set up before the trigger. Triggering a disabled action must request nothing,
    // hence the expected count of 0 in three of the four rows.
    QSignalSpy checks(&updater, &Updater::checkRequested);
    app.commands().checkForUpdates->trigger();
    QCOMPARE(checks.size(), enabled ? 1 : 0);
    app.openSettings();
    QCOMPARE(app.settingsWindow()->checkButton()->isEnabled(), enabled);
    QCOMPARE(app.settingsWindow()->checkButton()->toolTip(),
             feed.isEmpty()
                 ? QStringLiteral(
                       "This build doesn't update itself (a local build without an update feed).")
                 : QStringLiteral("Check for a newer VantrelFS"));
    QCOMPARE(app.settingsWindow()->findChild<QLabel*>("updateNote") != nullptr, feed.isEmpty());
  }

  void showHiddenTogglesThePreference() {
    test::RealEngine engine;
    // Stored before the application is built, so the action's initial unchecked state has a known
    // source whatever an earlier run left behind.
    Preferences::setBoolean(Preferences::kShowHidden, false);
    VantrelFSApp app;
    QAction* toggle = app.commands().showHidden;
    QVERIFY(!toggle->isChecked());
    toggle->trigger();
    // The second argument is the opposite of the expected value, here and after the second
    // trigger, so a read that merely echoed it would fail.
    QCOMPARE(Preferences::boolean(Preferences::kShowHidden, false), true);
    toggle->trigger();
    QCOMPARE(Preferences::boolean(Preferences::kShowHidden, true), false);
  }

  void newConnectionReachesOpenWindowsOnly() {
    test::RealEngine engine;
    VantrelFSApp app;
    // Counts the posts themselves, apart from what a window does with them: one is expected even
    // with no window open to react.
    QSignalSpy posted(&app.state().notifications(), &Notifications::newConnection);
    app.commands()
        .newConnection->trigger();  // no window: posted all the same, nobody opens anything
    QCOMPARE(posted.size(), 1);
    MainWindow* window = app.openMainWindow();
    app.commands().newConnection->trigger();
    // No wait is needed, since the editor has to be open by the time trigger() returns.
    QVERIFY(window->rootView()->editing());
    QCOMPARE(window->rootView()->editing()->id(), QStringLiteral("new"));
  }

  // With two main windows open, one Ctrl+Shift+N opens one editor, in the active window; the
  // tray's item opens it in the window it brings forward.
  void newConnectionKeyOpensOneEditor() {
    test::RealEngine engine;
    VantrelFSApp app;
    MainWindow* first = app.openMainWindow();
    QVERIFY(QTest::qWaitForWindowActive(first));
    // The second window is activated explicitly and waited for, because showing it doesn't
    // guarantee that the window system makes it active.
    MainWindow* second = app.openMainWindow();
    second->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(second));
    QSignalSpy posted(&app.state().notifications(), &Notifications::newConnection);
    QWidget* focus = second->rootView()->sidebar();
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    // One post with an editor in the second window, and none in the first, shows that a single
    // window answered although both were open.
    QCOMPARE(posted.size(), 1);
    QVERIFY(second->rootView()->editing());
    QCOMPARE(second->rootView()->editing()->id(), QStringLiteral("new"));
    QVERIFY(!first->rootView()->editing());
    QCOMPARE(app.mainWindows().size(), 2);
    // The other window, active now, takes the next one alone.
    first->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(first));
    first->rootView()->sidebar()->setFocus();
    QTest::keyClick(first->rootView()->sidebar(), Qt::Key_N,
                    Qt::ControlModifier | Qt::ShiftModifier);
    // The spy keeps counting from the first key press, so 2 means exactly one more post.
    QCOMPARE(posted.size(), 2);
    QVERIFY(first->rootView()->editing());
    QCOMPARE(RootView::front(), first->rootView());
    // The first window is returned although the second was opened later: the front view takes
    // precedence over the last entry of mainWindows().
    QCOMPARE(app.showMainWindow(), first);
  }

  // "Inserted" follows the preference alone, while "shown" also needs a tray. The last row
  // separates them: "menuBar" gives inserted true, but without a tray shown is false, so closing
  // the last window must quit.
  void presenceAndTray_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("tray");
    QTest::addColumn<bool>("inserted");
    QTest::addColumn<bool>("shown");
    QTest::newRow("nothing stored") << "" << true << true << true;
    QTest::newRow("both") << "both" << true << true << true;
    QTest::newRow("menuBar") << "menuBar" << true << true << true;
    QTest::newRow("dock") << "dock" << true << false << false;
    QTest::newRow("unknown reads as both") << "sideways" << true << true << true;
    QTest::newRow("menuBar without a tray") << "menuBar" << false << true << false;
  }
  void presenceAndTray() {
    QFETCH(QString, stored);
    QFETCH(bool, tray);
    QFETCH(bool, inserted);
    QFETCH(bool, shown);
    test::RealEngine engine;
    setPresence(stored);
    VantrelFSApp::Options options;
    // A fixed answer makes the result independent of the desktop the test runs on, and keeps the
    // application from starting its poll timer.
    options.trayAvailable = tray;
    VantrelFSApp app(std::move(options));
    app.openMainWindow();
    QCOMPARE(app.trayInserted(), inserted);
    QCOMPARE(app.trayShown(), shown);
    // Without a tray icon on screen, closing the last window quits: the application is never
    // left running out of reach.
    QCOMPARE(QApplication::quitOnLastWindowClosed(), !shown);
    setPresence({});
  }

  // The "dock" row is absent because no icon is inserted then, so there is nothing to take away.
  void removingTheTrayIcon_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("after");
    QTest::newRow("both becomes dock") << "both"
                                       << "dock";
    QTest::newRow("menuBar stays") << "menuBar"
                                   << "menuBar";
  }
  void removingTheTrayIcon() {
    QFETCH(QString, stored);
    QFETCH(QString, after);
    test::RealEngine engine;
    setPresence(stored);
    VantrelFSApp::Options options;
    options.trayAvailable = true;
    VantrelFSApp app(std::move(options));
    // Called directly in place of a user's removal. From "both" it stores "dock", so
    // trayInserted() turns false; "menuBar" is left as stored and stays inserted.
    app.trayRemoved();
    QCOMPARE(Preferences::text(QString::fromLatin1(Preferences::kAppPresence)), after);
    QCOMPARE(app.trayInserted(), after != QLatin1String("dock"));
    setPresence({});
  }

  void trayIconAsksForAttentionAfterAFailedTransfer() {
    // The scripted "emit" call carries a failed transfer event along with its ok result, so the
    // test decides when the failure happens.
    const Json step = {
        {"before",
         {test::eventLine("transfer",
                          test::transferJson(QStringLiteral("t1"), QStringLiteral("failed")))}},
        {"result", {{"ok", true}}}};
    test::FakeEngine fake({{"methods", {{"emit", {step}}}}});
    VantrelFSApp app;
    QSignalSpy refreshed(&app.state(), &AppState::refreshedAll);
    // Waiting for the first full refresh makes the next check meaningful: no attention is wanted
    // after the stores have loaded, not just before.
    QVERIFY(refreshed.wait(30000));
    QVERIFY(!app.trayAttention());
    test::Capture<std::optional<OK>> reply;
    app.state().engine().call<std::optional<OK>>(QStringLiteral("emit"), Empty{}, nullptr,
                                                 reply.sink());
    QVERIFY(reply.wait());
    // The reply doesn't prove that the transfer store has handled the event, so the attention
    // state is waited for separately.
    QVERIFY(QTest::qWaitFor([&] { return app.trayAttention(); }, 30000));
  }

  void engineFailureBannerStartsTheEngineAgain() {
    test::RealEngine engine;
    // Read before the override below, so the working path can be put back for the second start.
    const QByteArray realBin = qgetenv("VANTRELFS_BIN");
    test::ScopedEnv env;
    const QString missing = QDir::temp().filePath(QStringLiteral("no-such-dir-vfs/vantrelfs"));
    // Set before the application is built, so its first attempt to start the engine already meets
    // the missing path.
    env.set("VANTRELFS_BIN", missing);
    VantrelFSApp app;
    RootView* root = app.openMainWindow()->rootView();
    QVERIFY(QTest::qWaitFor([&] { return root->engineBanner()->isVisible(); }, 30000));
    QVERIFY2(root->engineBanner()->message().startsWith(
                 QStringLiteral("Couldn't start the engine at %1: ").arg(missing)),
             qPrintable(root->engineBanner()->message()));
    // The path is corrected first because closing this banner is what starts the engine again. The
    // banner must then be gone once the engine is ready.
    env.set("VANTRELFS_BIN", QString::fromLocal8Bit(realBin));
    root->engineBanner()->closeButton()->click();
    QVERIFY(engineReady(app));
    QVERIFY(!root->engineBanner()->isVisible());
  }

  void errorBannerShowsAndClearsTheSharedError() {
    test::RealEngine engine;
    VantrelFSApp app;
    RootView* root = app.openMainWindow()->rootView();
    QVERIFY(!root->errorBanner()->isVisible());
    // The banner has to follow the session's error at once, in both directions: setting the error
    // shows it, and its close button clears the error in the session, not just the banner.
    app.state().session().setError(QStringLiteral("The folder is gone."));
    QVERIFY(root->errorBanner()->isVisible());
    QCOMPARE(root->errorBanner()->message(), QStringLiteral("The folder is gone."));
    root->errorBanner()->closeButton()->click();
    QVERIFY(!app.state().session().error());
    QVERIFY(!root->errorBanner()->isVisible());
  }

  // Both banners at once: the engine's above the shared error's; dismissing the error leaves the
  // engine's.
  void bothBannersShowTheEngineFirst() {
    test::RealEngine engine;
    test::ScopedEnv env;
    env.set("VANTRELFS_BIN", QDir::temp().filePath(QStringLiteral("no-such-dir-vfs/vantrelfs")));
    VantrelFSApp app;
    RootView* root = app.openMainWindow()->rootView();
    QVERIFY(QTest::qWaitFor([&] { return root->engineBanner()->isVisible(); }, 30000));
    app.state().session().setError(QStringLiteral("The folder is gone."));
    QVERIFY(root->errorBanner()->isVisible());
    // Compares the two positions: the engine banner's lower edge must not lie below the upper edge
    // of the error banner.
    QVERIFY(root->engineBanner()->geometry().bottom() <= root->errorBanner()->geometry().top());
    root->errorBanner()->closeButton()->click();
    QVERIFY(!root->errorBanner()->isVisible());
    QVERIFY(root->engineBanner()->isVisible());
  }

  // One failure, one banner: the window's first loads, which all fail because the engine can't be
  // started, add no shared error under the engine's banner.
  void engineThatCantStartShowsOneBanner() {
    test::RealEngine engine;
    test::ScopedEnv env;
    env.set("VANTRELFS_BIN", QDir::temp().filePath(QStringLiteral("no-such-dir-vfs/vantrelfs")));
    VantrelFSApp app;
    // The refresh signal is expected even though the loads fail. It marks the end of the first
    // loads, so a missing shared error afterwards isn't merely one that hasn't arrived yet.
    QSignalSpy refreshed(&app.state(), &AppState::refreshedAll);
    RootView* root = app.openMainWindow()->rootView();
    QVERIFY(QTest::qWaitFor([&] { return !refreshed.isEmpty(); }, 30000));
    QVERIFY(root->engineBanner()->isVisible());
    QVERIFY2(!root->errorBanner()->isVisible(), qPrintable(root->errorBanner()->message()));
    QVERIFY(!app.state().session().error());
  }

  // A prefill already there when the window's content first shows opens nothing; a later one
  // opens the editor once and is taken out of the state.
  void onlyALaterPrefillOpensTheEditor() {
    test::RealEngine engine;
    VantrelFSApp app;
    ConnectionPrefill early{
        QUuid::createUuid(), QStringLiteral("s3"), QStringLiteral("Early"), {}, {}};
    app.state().session().setPrefill(early);
    RootView* root = app.openMainWindow()->rootView();
    // Waiting runs the event loop, which gives the early prefill every chance to open an editor
    // before its absence is checked.
    QVERIFY(engineReady(app));
    QVERIFY(!root->editing());
    QVERIFY(app.state().session().prefill().has_value());
    ConnectionPrefill later = early;
    // A fresh id makes this a different prefill from the early one it was copied from, and the new
    // name shows which of them the editor received.
    later.id = QUuid::createUuid();
    later.name = QStringLiteral("Later");
    app.state().session().setPrefill(later);
    QVERIFY(root->editing());
    QCOMPARE(root->editing()->prefill()->name, QStringLiteral("Later"));
    // The early prefill stayed in the session, but one that opens the editor is removed, so it
    // can't open it a second time.
    QVERIFY(!app.state().session().prefill());
  }

  void linkSelectsTheConnectionAndItsBrowserTakesTheRequest() {
    test::RealEngine engine;
    VantrelFSApp app;
    QVERIFY(engineReady(app));
    app.handleLink(QStringLiteral("vantrelfs://open?connection=local&path=/tmp"));
    // handleLink() opens the window before it returns, but the link itself is opened from the
    // event loop; that is why the path is waited for and the window count is not.
    QCOMPARE(app.mainWindows().size(), 1);  // no window was open: one opens
    RootView* root = app.mainWindows().first()->rootView();
    // The browser is tested for null first, since it may not exist until the link has selected the
    // connection.
    QVERIFY(QTest::qWaitFor(
        [&] { return root->browser() && root->browser()->state().path() == QLatin1String("/tmp"); },
        30000));
    QVERIFY(app.state().session().selection() &&
            app.state().session().selection()->isConnection(QStringLiteral("local")));
    QVERIFY(!app.state().session().browserRequest());  // taken by the browser of "local"
    QCOMPARE(root->detail(), root->browser());
    QListView* list = root->sidebar()->list();
    // The sidebar's list may get its rows, and with them the selection, later than the session
    // does, so it has a wait of its own.
    QVERIFY(QTest::qWaitFor([&] { return list->selectionModel()->hasSelection(); }, 30000));
    QCOMPARE(list->selectionModel()
                 ->selectedIndexes()
                 .first()
                 .data(RecordModel::IdentityRole)
                 .toString(),
             QStringLiteral("c:local"));
  }

  // The shell owns the pictures of listed files and the disk scans for the whole run: the browser
  // of a window is handed them, and a connection's disk scan stays the same one.
  void browsersShowTheShellsThumbnailsAndDiskScans() {
    test::RealEngine engine;
    VantrelFSApp app;
    QVERIFY(engineReady(app));
    app.handleLink(QStringLiteral("vantrelfs://open?connection=local&path=/tmp"));
    RootView* root = app.mainWindows().first()->rootView();
    QTRY_VERIFY_WITH_TIMEOUT(root->browser(), 30000);
    const BrowserServices& services = root->browser()->state().services();
    // Addresses are compared, so a browser with equal but separate objects of its own would fail.
    QCOMPARE(&services.thumbnails, &app.thumbnails());
    QCOMPARE(&services.diskScans, &app.diskScans());
    QCOMPARE(app.diskScans().scan(QStringLiteral("local")),
             app.diskScans().scan(QStringLiteral("local")));
  }

  void accentTintsTheHighlight() {
    test::RealEngine engine;
    VantrelFSApp app;
    const QColor system = QApplication::palette().color(QPalette::Highlight);
    // The choice must reach the application's palette and the stored preference without a trip
    // through the event loop.
    AccentStore::shared().setChoice(QStringLiteral("orange"));
    QCOMPARE(QApplication::palette().color(QPalette::Highlight),
             *AccentStore::color(QStringLiteral("orange")));
    QCOMPARE(Preferences::text(QString::fromLatin1(Preferences::kAccentColor)),
             QStringLiteral("orange"));
    AccentStore::shared().setChoice(QStringLiteral("system"));
    // Returning to "system" has to give exactly the colour read before, which works because the
    // accent is applied to a saved palette and not on top of the last one.
    QCOMPARE(QApplication::palette().color(QPalette::Highlight), system);
  }

  void helpAndSettingsAreSingleWindows() {
    test::RealEngine engine;
    VantrelFSApp app;
    app.commands().help->trigger();
    HelpWindow* help = app.helpWindow();
    QVERIFY(help && help->isVisible());
    QCOMPARE(help->windowTitle(), QStringLiteral("VantrelFS Help"));
    QCOMPARE(help->size(), QSize(940, 640));
    // The window is still open, so a second trigger must bring back the same object.
    app.commands().help->trigger();
    QCOMPARE(app.helpWindow(), help);
    // Stored before the window is opened, because the starting tab is taken from this preference.
    Preferences::setText(QString::fromLatin1(Preferences::kSettingsTab), QStringLiteral("about"));
    app.commands().settings->trigger();
    SettingsWindow* settings = app.settingsWindow();
    QCOMPARE(settings->tabs()->currentWidget()->objectName(), QStringLiteral("about"));
    // Switching tabs writes the preference too: index 0 is stored as "general", not as a number.
    settings->tabs()->setCurrentIndex(0);
    QCOMPARE(Preferences::text(QString::fromLatin1(Preferences::kSettingsTab)),
             QStringLiteral("general"));
    // The presence chosen there applies at once.
    settings->general()->card(QStringLiteral("dock"))->click();
    QCOMPARE(Preferences::appPresence(), QStringLiteral("dock"));
    QVERIFY(!app.trayInserted());
    setPresence({});
  }
};

// The QApplication has to exist before any widget is made. qExec() returns a non-zero value when
// tests fail, which becomes the exit code.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ShellTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "ShellTest.moc"
