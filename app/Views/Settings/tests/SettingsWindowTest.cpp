// The settings window against the real engine: its tabs and the remembered tab, the presence
// cards, the About tab (no engine request, the notices file, the year), and the two engine
// switches of the "rclone" tab: the fast-list switch writes its setting and keeps the editing
// switch as the engine holds it; the editing switch reloads the connection list.
#include <QCheckBox>
#include <QDir>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "Client/Empty.h"
#include "Platform/Preferences.h"
#include "Platform/Updater.h"
#include "Views/Settings/AboutTab.h"
#include "Views/Settings/GeneralTab.h"
#include "Views/Settings/PresenceCard.h"
#include "Views/Settings/RcloneTab.h"
#include "Views/Shell/RootView.h"
#include "Views/Widgets/ErrorBanner.h"
#include "Views/Settings/SettingsWindow.h"
#include "testsupport/TestState.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// The engine's stored settings, read by a separate request.
std::optional<Settings> stored(AppState& s, QObject* context) {
  test::Capture<Settings> got;
  s.engine().call<Settings>(QStringLiteral("settings.get"), Empty{}, context, got.sink());
  if (!got.wait() || !got.reply().ok()) return std::nullopt;
  return got.reply().value();
}

// Writes the settings as another engine process would (the window's AppState doesn't hear of it).
bool writeBehind(AppState& s, const Settings& value, QObject* context) {
  test::Capture<Settings> set;
  s.engine().call<Settings>(QStringLiteral("settings.set"), value, context, set.sink());
  return set.wait() && set.reply().ok();
}

}  // namespace

class SettingsWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  void tabsAndTheRememberedTab_data() {
    QTest::addColumn<QString>("stored");  // empty: none stored
    QTest::addColumn<QString>("opens");
    QTest::newRow("first run") << ""
                               << "general";
    QTest::newRow("rclone") << "rclone"
                            << "rclone";
    QTest::newRow("about") << "about"
                           << "about";
    QTest::newRow("unknown tag") << "advanced"
                                 << "general";
  }
  void tabsAndTheRememberedTab() {
    QFETCH(QString, stored);
    QFETCH(QString, opens);
    const QString key = QString::fromLatin1(Preferences::kSettingsTab);
    if (stored.isEmpty())
      Preferences::open()->remove(key);
    else
      Preferences::setText(key, stored);
    test::FakeEngine engine(Json::object());
    test::TestState ts;
    Updater updater(QString{});
    SettingsWindow window(ts.state->connections(), ts.state->settingsService(), updater);
    QCOMPARE(window.tabs()->count(), 3);
    QCOMPARE(window.tabs()->tabText(0), QStringLiteral("General"));
    QCOMPARE(window.tabs()->tabText(1), QStringLiteral("rclone"));
    QCOMPARE(window.tabs()->tabText(2), QStringLiteral("About"));
    QCOMPARE(window.tabs()->currentWidget()->objectName(), opens);
    QCOMPARE(window.size(), window.minimumSize());
    window.tabs()->setCurrentIndex(2);
    QCOMPARE(Preferences::text(key), QStringLiteral("about"));
    window.tabs()->setCurrentIndex(1);
    QCOMPARE(Preferences::text(key), QStringLiteral("rclone"));
  }

  void presenceCardsWriteThePreference() {
    Preferences::open()->remove(QString::fromLatin1(Preferences::kAppPresence));
    test::FakeEngine engine(Json::object());
    test::TestState ts;
    Updater updater(QString{});
    SettingsWindow window(ts.state->connections(), ts.state->settingsService(), updater);
    GeneralTab* general = window.general();
    QVERIFY(general->card("both")->isChecked());  // the default
    QCOMPARE(general->card("both")->text(), QStringLiteral("Taskbar and tray"));
    QCOMPARE(general->card("menuBar")->text(), QStringLiteral("Tray only"));
    QCOMPARE(general->card("dock")->text(), QStringLiteral("Taskbar only"));
    QSignalSpy changed(&window, &SettingsWindow::presenceChanged);
    general->card("menuBar")->click();
    QCOMPARE(Preferences::appPresence(), QStringLiteral("menuBar"));
    QVERIFY(general->card("menuBar")->isChecked() && !general->card("both")->isChecked());
    QCOMPARE(changed.size(), 1);
    general->card("menuBar")->click();  // the selected card again: nothing changes
    QCOMPARE(changed.size(), 1);
    QVERIFY(general->card("menuBar")->isChecked());
    // Changed elsewhere (the tray icon taken away): the tab shows it when it shows again.
    Preferences::setText(QString::fromLatin1(Preferences::kAppPresence), QStringLiteral("dock"));
    window.show();
    QVERIFY(general->card("dock")->isChecked());
    QVERIFY(window.findChild<QLabel*>("updateNote"));
    Preferences::open()->remove(QString::fromLatin1(Preferences::kAppPresence));
  }

  // A build with an update feed: the two switches (the second only while the first is on) and
  // "Check Now", enabled while a check can start.
  void updatesWithAFeed() {
    test::FakeEngine engine(Json::object());
    test::TestState ts;
    Updater updater(QStringLiteral("https://example.com/feed.xml"));
    SettingsWindow window(ts.state->connections(), ts.state->settingsService(), updater);
    QVERIFY(!window.findChild<QLabel*>("updateNote"));
    QCheckBox* automatic = nullptr;
    QCheckBox* download = nullptr;
    for (QCheckBox* box : window.general()->findChildren<QCheckBox*>()) {
      if (box->text() == QLatin1String("Check for updates automatically")) automatic = box;
      if (box->text() == QLatin1String("Download and install them")) download = box;
    }
    QVERIFY(automatic && download);
    QVERIFY(!download->isEnabled());
    automatic->click();
    QVERIFY(download->isEnabled());
    QPushButton* now = window.general()->checkNow();
    QVERIFY(now && !now->isEnabled());
    QVERIFY(!window.checkButton()->isEnabled());
    updater.setCanCheckForUpdates(true);
    QVERIFY(now->isEnabled());
    QVERIFY(window.checkButton()->isEnabled());
    QCOMPARE(window.checkButton()->toolTip(), QStringLiteral("Check for a newer VantrelFS"));
    QSignalSpy checks(&updater, &Updater::checkRequested);
    now->click();
    QCOMPARE(checks.size(), 1);

    // Both switches are kept: a window opened later shows them as they were left.
    download->click();
    QVERIFY(updater.automaticChecks() && updater.automaticDownloads());
    SettingsWindow again(ts.state->connections(), ts.state->settingsService(), updater);
    auto* automatic2 = again.general()->findChild<QCheckBox*>("automaticChecks");
    auto* download2 = again.general()->findChild<QCheckBox*>("automaticDownloads");
    QVERIFY(automatic2 && download2);
    QVERIFY(automatic2->isChecked() && download2->isChecked() && download2->isEnabled());
    // Turning checks off in one window greys the other's second switch.
    automatic->click();
    QVERIFY(!automatic2->isChecked() && !download2->isEnabled());
    Preferences::open()->remove(QStringLiteral("updates.automaticChecks"));
    Preferences::open()->remove(QStringLiteral("updates.automaticDownloads"));
  }

  // The About tab asks the engine nothing; its notices file lists every shipped library.
  void aboutTabMakesNoEngineRequest() {
    test::FakeEngine engine(Json::object());
    {
      Preferences::setText(QString::fromLatin1(Preferences::kSettingsTab), QStringLiteral("about"));
      test::TestState ts;
      QTRY_VERIFY_WITH_TIMEOUT(!engine.requests("transfers.list").isEmpty(),
                               30000);  // start-up loads done
      const qsizetype before = engine.requests().size();
      Updater updater(QString{});
      SettingsWindow window(ts.state->connections(), ts.state->settingsService(), updater);
      window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&window));
      AboutTab* about = window.about();
      QVERIFY(about->versionLabel()->text().startsWith(QStringLiteral("Version ")));
      QVERIFY(about->creditsLabel()->text().contains(QString::number(QDate::currentDate().year())));
      QVERIFY(!about->checkButton()->isEnabled());
      QCOMPARE(about->checkButton()->toolTip(),
               QStringLiteral(
                   "This build doesn't update itself (a local build without an update feed)."));
      QCoreApplication::processEvents();
      QCOMPARE(engine.requests().size(), before);
    }
    const QString notices = AboutTab::noticesFile();
    QVERIFY(!notices.isEmpty());
    QFile file(notices);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (const char* library :
         {"Qt 6", "rclone", "libcurl", "OpenSSL", "libssh", "libsecret", "libsodium",
          "nlohmann-json", "CLI11", "pugixml", "Material Design icon font"})
      QVERIFY2(text.contains(QLatin1String(library)), library);
    QVERIFY(text.contains(QStringLiteral("Apache")) && text.contains(QStringLiteral("MIT")));
  }

  void fastListKeepsTheEditingSwitch() {
    test::RealEngine engine;
    test::TestState ts;
    AppState& s = *ts.state;
    Updater updater(QString{});
    SettingsWindow window(ts.state->connections(), ts.state->settingsService(), updater);
    RcloneTab* tab = window.rclone();
    // Before the engine's settings arrive the fast-list switch shows on.
    QVERIFY(tab->fastList()->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(s.connections().connection(QStringLiteral("local")).has_value(),
                             60000);
    QVERIFY(!tab->editing()->isChecked());
    // Another engine process turns editing on; this window still shows it off.
    QVERIFY(writeBehind(s, Settings{true, false}, this));
    QVERIFY(!tab->editing()->isChecked());
    QSignalSpy reloads(&s.connections(), &ConnectionsStore::rcloneEditingChanged);
    tab->fastList()->click();  // off
    QTRY_VERIFY_WITH_TIMEOUT(s.settings().value().noFastList, 30000);
    QCOMPARE(stored(s, this), std::optional<Settings>(Settings{true, true}));
    QVERIFY(!tab->fastList()->isChecked());
    QCOMPARE(reloads.size(), 0);  // the fast-list switch never reloads the connections
    tab->fastList()->click();     // on again
    QTRY_VERIFY_WITH_TIMEOUT(!s.settings().value().noFastList, 30000);
    QCOMPARE(stored(s, this), std::optional<Settings>(Settings{true, false}));
    QVERIFY(tab->fastList()->isChecked());
  }

  // A switch whose "settings.set" fails shows the engine's words in the main window's banner.
  void aFailedWriteShowsInTheBanner() {
    test::RealEngine engine;
    // A folder where the settings file goes: the engine can't replace it.
    QVERIFY(QDir().mkpath(QDir(engine.root()).filePath(QStringLiteral("settings.json"))));
    test::TestState ts;
    AppState& s = *ts.state;
    test::ShellParts shell(s);
    RootView root(s, shell.thumbnails, shell.diskScans);
    root.show();
    Updater updater(QString{});
    SettingsWindow window(s.connections(), s.settingsService(), updater);
    QTRY_VERIFY_WITH_TIMEOUT(s.connections().connection(QStringLiteral("local")).has_value(),
                             60000);
    QVERIFY(!root.errorBanner()->isVisible());
    window.rclone()->fastList()->click();
    QTRY_VERIFY_WITH_TIMEOUT(root.errorBanner()->isVisible(), 30000);
    QVERIFY(s.session().error().has_value() && !s.session().error()->isEmpty());
    QCOMPARE(root.errorBanner()->message(), *s.session().error());
  }

  void editingSwitchReloadsTheConnections() {
    test::RealEngine engine;
    test::TestState ts;
    AppState& s = *ts.state;
    Updater updater(QString{});
    SettingsWindow window(ts.state->connections(), ts.state->settingsService(), updater);
    RcloneTab* tab = window.rclone();
    QTRY_VERIFY_WITH_TIMEOUT(s.connections().connection(QStringLiteral("local")).has_value(),
                             60000);
    QVERIFY(
        writeBehind(s, Settings{false, true}, this));  // fast list off, behind the window's back
    tab->editing()->click();                           // on
    QTRY_VERIFY_WITH_TIMEOUT(s.connections().rcloneEditing(), 30000);
    QVERIFY(tab->editing()->isChecked());
    QCOMPARE(stored(s, this), std::optional<Settings>(Settings{true, true}));
    QVERIFY(!tab->fastList()->isChecked());  // the value the write carried back
    tab->editing()->click();                 // off
    QTRY_VERIFY_WITH_TIMEOUT(!s.connections().rcloneEditing(), 30000);
    QVERIFY(!tab->editing()->isChecked());
    QCOMPARE(stored(s, this), std::optional<Settings>(Settings{false, true}));
  }
};

QTEST_MAIN(SettingsWindowTest)
#include "SettingsWindowTest.moc"
