// vantrelfs-iconhelper against its own session bus (the test runs under dbus-run-session) with
// throw-away XDG folders: the application's choice and signal, and a stand-in of the desktop's
// settings portal written from the portal's documentation (org.freedesktop.portal.Settings:
// Read answers a variant inside a variant; SettingChanged announces a change).
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "IconKeeper.h"
#include "Platform/AppIconSignal.h"
#include "Platform/Preferences.h"

namespace {

const QString kAppId = QStringLiteral("io.vantrel.VantrelFS");

QString readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

// The desktop's settings portal, reporting one colour scheme.
class FakePortal : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public:
  uint scheme = 0;  // 0 no preference, 1 dark, 2 light

  void change(uint value) {
    scheme = value;
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
           << QVariant::fromValue(QDBusVariant(value));
    QDBusConnection::sessionBus().send(signal);
  }

 public slots:
  QDBusVariant Read(const QString& ns, const QString& key) {
    if (ns != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
      sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                     QStringLiteral("Requested setting not found"));
      return {};
    }
    return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
  }
};

class IconHelperTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_home;
  QProcess* m_helper = nullptr;
  FakePortal m_portal;

  QString userEntry() const { return m_home.path() + "/data/applications/" + kAppId + ".desktop"; }

  // What the application does when the user picks an icon.
  void choose(const QString& choice) {
    vfsapp::Preferences::setText(vfsapp::Preferences::kAppIcon, choice);
    QVERIFY(vfsapp::AppIconSignal::post());
  }

  // The Icon= line of the user copy, "" when there is no copy.
  QString shownIcon() const {
    for (const QString& line : readFile(userEntry()).split('\n'))
      if (line.startsWith("Icon=")) return line.mid(5);
    return {};
  }

  void startHelper(const QString& iconDir) {
    stopHelper();
    m_helper = new QProcess(this);
    m_helper->setProcessChannelMode(QProcess::ForwardedChannels);
    m_helper->start(ICONHELPER_BIN, {"--icons", iconDir, "--desktop-entry", APP_DESKTOP_ENTRY});
    QVERIFY(m_helper->waitForStarted());
    // Ready once it owns its bus name (it listens before it takes the name).
    QTRY_VERIFY_WITH_TIMEOUT(
        QDBusConnection::sessionBus().interface()->isServiceRegistered(vfsicon::kBusName), 30000);
  }

  void stopHelper() {
    if (!m_helper) return;
    m_helper->terminate();
    m_helper->waitForFinished(30000);
    delete m_helper;
    m_helper = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        !QDBusConnection::sessionBus().interface()->isServiceRegistered(vfsicon::kBusName), 30000);
  }

 private slots:
  void initTestCase() {
    QVERIFY(m_home.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path() + "/data"));
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(bus.registerObject("/org/freedesktop/portal/desktop", &m_portal,
                               QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService("org.freedesktop.portal.Desktop"));
  }

  void cleanupTestCase() { stopHelper(); }

  void tealWritesACopyAndTheDefaultRemovesIt() {
    m_portal.scheme = 2;
    startHelper(APPICONS_DIR);
    QVERIFY(!QFile::exists(userEntry()));
    choose("teal");
    QTRY_COMPARE_WITH_TIMEOUT(shownIcon(), QString(APPICONS_DIR "/Teal.png"), 30000);
    const QString copy = readFile(userEntry());
    QVERIFY(copy.contains("Exec=VantrelFS %u"));  // the rest of the entry as installed
    QVERIFY(copy.contains("MimeType=x-scheme-handler/vantrelfs;"));
    // The copy is a valid desktop entry by the freedesktop validator.
    QProcess validate;
    validate.start("desktop-file-validate", {userEntry()});
    QVERIFY(validate.waitForFinished(30000));
    QCOMPARE(validate.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(validate.readAllStandardOutput()), QString());

    choose("orange");
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(userEntry()), 30000);
    choose("grape");
    QTRY_COMPARE_WITH_TIMEOUT(shownIcon(), QString(APPICONS_DIR "/Grape.png"), 30000);
    choose("");  // an empty choice is the default too
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(userEntry()), 30000);
  }

  void darkSchemePicksTheDarkFileAndFollowsChanges() {
    m_portal.scheme = 1;
    startHelper(APPICONS_DIR);
    choose("teal");
    QTRY_COMPARE_WITH_TIMEOUT(shownIcon(), QString(APPICONS_DIR "/Teal-Dark.png"), 30000);
    m_portal.change(2);
    QTRY_COMPARE_WITH_TIMEOUT(shownIcon(), QString(APPICONS_DIR "/Teal.png"), 30000);
    m_portal.change(1);
    QTRY_COMPARE_WITH_TIMEOUT(shownIcon(), QString(APPICONS_DIR "/Teal-Dark.png"), 30000);
    choose("orange");
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(userEntry()), 30000);
  }

  void missingDarkFileFallsBackAndNoFileRemovesTheCopy() {
    QTemporaryDir icons;
    QVERIFY(QFile::copy(APPICONS_DIR "/Teal.png", icons.path() + "/Teal.png"));
    QFile broken(icons.path() + "/Kiwi.png");  // there, but not an image
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    m_portal.scheme = 1;
    startHelper(icons.path());
    choose("teal");
    QTRY_COMPARE_WITH_TIMEOUT(shownIcon(), icons.path() + "/Teal.png", 30000);
    choose("kiwi");
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(userEntry()), 30000);
    stopHelper();
    // A choice names a file of the icon folder, never a path; "Teal" and "teal" are one icon.
    QCOMPARE(vfsicon::IconKeeper::iconFor(icons.path() + "/sub", "../Teal", false), QString());
    QCOMPARE(vfsicon::IconKeeper::iconFor(icons.path(), "Teal", true), icons.path() + "/Teal.png");
  }

  // A choice that isn't a plain file name never selects a file, even one that exists: a PNG whose
  // name holds a line break would otherwise end the Icon= line and add an Exec= line.
  void choicesThatArentPlainNames_data() {
    QTest::addColumn<QString>("choice");
    QTest::newRow("line break") << "te\nExec=touch pwned";
    QTest::newRow("carriage return") << "te\rExec=touch pwned";
    QTest::newRow("path") << "sub/Teal";
    QTest::newRow("hidden") << ".teal";
    QTest::newRow("space") << "teal Exec";
  }
  void choicesThatArentPlainNames() {
    QFETCH(QString, choice);
    QTemporaryDir icons;
    QVERIFY(QDir(icons.path()).mkpath("Sub"));
    const QString file = icons.path() + u'/' + choice.left(1).toUpper() + choice.mid(1) + ".png";
    QVERIFY(QFile::copy(APPICONS_DIR "/Teal.png", file));
    QCOMPARE(vfsicon::IconKeeper::iconFor(icons.path(), choice, false), QString());
    QCOMPARE(vfsicon::IconKeeper::iconFor(icons.path(), "teal", false),
             QString());  // only that file
  }

  void entryCopy_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("copy");
    const QString mark = QString(vfsicon::kMarkerKey) + "=true\n";
    QTest::newRow("icon replaced") << "[Desktop Entry]\nName=V\nIcon=io.vantrel.VantrelFS\nExec=V\n"
                                   << "[Desktop Entry]\nName=V\nIcon=/i/Teal.png\nExec=V\n" + mark;
    QTest::newRow("icon added, translated icons dropped")
        << "[Desktop Entry]\nName=V\nIcon[de]=x\n"
        << "[Desktop Entry]\nName=V\nIcon=/i/Teal.png\n" + mark;
    QTest::newRow("other groups keep their icons")
        << "[Desktop Entry]\nIcon=a\n[Desktop Action new]\nIcon=b\n"
        << "[Desktop Entry]\nIcon=/i/Teal.png\n" + mark + "[Desktop Action new]\nIcon=b\n";
    QTest::newRow("an earlier copy's mark isn't doubled")
        << "[Desktop Entry]\nIcon=/i/Grape.png\n" + mark
        << "[Desktop Entry]\nIcon=/i/Teal.png\n" + mark;
  }

  void entryCopy() {
    QFETCH(QString, source);
    QFETCH(QString, copy);
    QCOMPARE(vfsicon::IconKeeper::entryWithIcon(source, "/i/Teal.png"), copy);
  }

  void signalNamesAgreeWithTheApplication() {
    QCOMPARE(QString(vfsicon::kSignalPath), QString(vfsapp::AppIconSignal::kPath));
    QCOMPARE(QString(vfsicon::kSignalInterface), QString(vfsapp::AppIconSignal::kInterface));
    QCOMPARE(QString(vfsicon::kSignalName), QString(vfsapp::AppIconSignal::kName));
  }

  // Installed under the user's prefix (~/.local, as the README recommends), the application's
  // own desktop entry sits where the copy would go: choosing icons neither rewrites nor removes it.
  void entryInstalledInTheUserPrefixIsNeverTouched() {
    QDir().mkpath(m_home.path() + "/data/applications");
    QVERIFY(QFile::copy(APP_DESKTOP_ENTRY, userEntry()));
    const QString installed = readFile(userEntry());
    for (const char* choice : {"teal", "orange"}) {
      vfsapp::Preferences::setText(vfsapp::Preferences::kAppIcon, QString::fromLatin1(choice));
      QProcess once;
      once.setProcessChannelMode(QProcess::ForwardedChannels);
      once.start(ICONHELPER_BIN,
                 {"--once", "--icons", APPICONS_DIR, "--desktop-entry", userEntry()});
      QVERIFY(once.waitForStarted());
      // The event loop runs meanwhile, so the stand-in portal answers the helper.
      QTRY_VERIFY_WITH_TIMEOUT(once.state() == QProcess::NotRunning, 30000);
      QCOMPARE(once.exitCode(), 0);
      QCOMPARE(readFile(userEntry()), installed);
    }
    QFile::remove(userEntry());
  }

  void userEntryWithoutOurMarkIsKept() {
    QDir().mkpath(m_home.path() + "/data/applications");
    QFile own(userEntry());
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("[Desktop Entry]\nType=Application\nName=Mine\nExec=true\n");
    own.close();
    choose("orange");
    startHelper(APPICONS_DIR);  // ready once it applied the choice it found
    QCOMPARE(readFile(userEntry()),
             QString("[Desktop Entry]\nType=Application\nName=Mine\nExec=true\n"));
    stopHelper();
    QFile::remove(userEntry());
  }
};

QTEST_GUILESS_MAIN(IconHelperTest)
#include "IconHelperTest.moc"
