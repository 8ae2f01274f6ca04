// Accent colours and the application icon choice: the choices and their colours, the stored
// preferences and their fallbacks, and apply(), which announces the choice on the session bus
// once per call (checked on a private dbus-daemon) and shows the icon file in the desktop's style.
#include <QDBusConnection>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "Appearance/AccentChoice.h"
#include "Appearance/AppIconOption.h"
#include "Platform/AppIconSignal.h"
#include "Platform/Preferences.h"
#include "Stores/AccentStore.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

// Counts the icon signals that reach a second connection of the bus.
class SignalCounter : public QObject {
  Q_OBJECT
 public:
  int count = 0;
 public slots:
  void arrived() { ++count; }
};

class AppearanceTest : public QObject {
  Q_OBJECT

 private:
  QProcess m_bus;
  QTemporaryDir m_icons;
  SignalCounter m_counter;

  static void writeIcon(const QString& path, QColor colour) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(colour);
    QVERIFY(image.save(path));
  }
  static QRgb iconColour() {
    return QGuiApplication::windowIcon().pixmap(32).toImage().pixel(16, 16);
  }

 private slots:
  void initTestCase() {
    test::pinEnvironment();
    // A session bus of this test alone, stopped by its pid at the end.
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address=1")});
    QVERIFY(m_bus.waitForStarted());
    QVERIFY(QTest::qWaitFor([this] { return m_bus.canReadLine(); }, 30000));
    const QString address = QString::fromUtf8(m_bus.readLine()).trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    QDBusConnection listener = QDBusConnection::connectToBus(address, QStringLiteral("listener"));
    QVERIFY(listener.isConnected());
    QVERIFY(listener.connect(QString(), QString::fromLatin1(AppIconSignal::kPath),
                             QString::fromLatin1(AppIconSignal::kInterface),
                             QString::fromLatin1(AppIconSignal::kName), &m_counter,
                             SLOT(arrived())));
    // Icon files: light grape red, dark grape blue; teal has no dark file.
    writeIcon(m_icons.filePath(QStringLiteral("Grape.png")), Qt::red);
    writeIcon(m_icons.filePath(QStringLiteral("Grape-Dark.png")), Qt::blue);
    writeIcon(m_icons.filePath(QStringLiteral("Teal.png")), Qt::green);
    AppIconOption::setIconFolder(m_icons.path());
  }
  void cleanupTestCase() {
    QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
    m_bus.terminate();
    m_bus.waitForFinished(10000);
  }

  void accentChoices() {
    QStringList ids, titles;
    for (const AccentChoice& c : AccentChoice::all()) {
      ids << c.id();
      titles << c.title();
    }
    QCOMPARE(ids, QStringList({"system", "orange", "grape", "teal", "kiwi", "berry", "dandelion",
                               "glacier", "flame", "blue", "purple", "pink", "red", "green",
                               "graphite"}));
    QCOMPARE(titles.first(), QStringLiteral("System"));
    QCOMPARE(titles[6], QStringLiteral("Dandelion"));
    QCOMPARE(*AccentChoice::fromId(QStringLiteral("teal"))->color(), QColor(16, 150, 140));
    QCOMPARE(*AccentChoice::fromId(QStringLiteral("orange"))->color(), QColor(245, 124, 31));
    QCOMPARE(*AccentChoice::fromId(QStringLiteral("flame"))->color(), QColor(205, 59, 44));
    QVERIFY(!AccentChoice::system().color());
    QVERIFY(AccentChoice::fromId(QStringLiteral("graphite"))->color());
    QVERIFY(!AccentChoice::fromId(QStringLiteral("Grape")));
    QVERIFY(!AccentChoice::fromId(QString()));
    QCOMPARE(AccentChoice::system().helpText(),
             QStringLiteral("System (your desktop's accent color)"));
    QCOMPARE(AccentChoice::fromId(QStringLiteral("kiwi"))->helpText(), QStringLiteral("Kiwi"));
  }

  void accentStore_data() {
    QTest::addColumn<QVariant>("stored");  // invalid: no value
    QTest::addColumn<QString>("choice");
    QTest::newRow("missing") << QVariant() << "system";
    QTest::newRow("empty") << QVariant(QString()) << "system";
    QTest::newRow("upper-case Grape") << QVariant(QStringLiteral("Grape")) << "system";
    QTest::newRow("unknown") << QVariant(QStringLiteral("mauve")) << "system";
    QTest::newRow("berry") << QVariant(QStringLiteral("berry")) << "berry";
  }
  void accentStore() {
    QFETCH(QVariant, stored);
    auto settings = Preferences::open();
    if (stored.isValid())
      settings->setValue(QStringLiteral("accentColor"), stored);
    else
      settings->remove(QStringLiteral("accentColor"));
    settings->sync();
    AccentStore::resetShared();
    QTEST(AccentStore::shared().choice(), "choice");
  }

  void accentPicks() {
    Preferences::setText(QStringLiteral("accentColor"), QStringLiteral("system"));
    AccentStore::resetShared();
    AccentStore& store = AccentStore::shared();
    QSignalSpy changed(&store, &AccentStore::choiceChanged);
    store.setChoice(QStringLiteral("teal"));
    QCOMPARE(Preferences::text(QStringLiteral("accentColor")), QStringLiteral("teal"));
    QCOMPARE(changed.count(), 1);
    // The same pick again rewrites the value and tells no one.
    Preferences::open()->remove(QStringLiteral("accentColor"));
    store.setChoice(QStringLiteral("teal"));
    QCOMPARE(Preferences::text(QStringLiteral("accentColor")), QStringLiteral("teal"));
    QCOMPARE(changed.count(), 1);
    // "system" is stored as a text; the key stays.
    store.setChoice(QStringLiteral("system"));
    QCOMPARE(Preferences::open()->value(QStringLiteral("accentColor")).toString(),
             QStringLiteral("system"));
    QCOMPARE(changed.count(), 2);
    QVERIFY(!AccentStore::color(store.choice()));
  }

  void iconCurrent_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("current");
    QTest::newRow("missing") << QVariant() << "orange";
    QTest::newRow("upper-case Teal") << QVariant(QStringLiteral("Teal")) << "orange";
    QTest::newRow("unknown") << QVariant(QStringLiteral("graphite")) << "orange";
    QTest::newRow("grape") << QVariant(QStringLiteral("grape")) << "grape";
  }
  void iconCurrent() {
    QFETCH(QVariant, stored);
    auto settings = Preferences::open();
    if (stored.isValid())
      settings->setValue(QStringLiteral("appIcon"), stored);
    else
      settings->remove(QStringLiteral("appIcon"));
    settings->sync();
    QTEST(AppIconOption::current().id(), "current");
  }

  void iconOptions() {
    QStringList titles;
    for (const AppIconOption& o : AppIconOption::all()) titles << o.title();
    QCOMPARE(titles, QStringList({"Orange", "Grape", "Teal", "Kiwi", "Berry", "Dandelion",
                                  "Glacier", "Flame"}));
    const AppIconOption grape = *AppIconOption::fromId(QStringLiteral("grape"));
    QCOMPARE(grape.image(false).pixel(1, 1), QColor(Qt::red).rgb());
    QCOMPARE(grape.image(true).pixel(1, 1), QColor(Qt::blue).rgb());
    QVERIFY(AppIconOption::fromId(QStringLiteral("teal"))->image(true).isNull());  // no dark file
    QVERIFY(
        AppIconOption::fromId(QStringLiteral("kiwi"))->image(false).isNull());  // no file at all
  }

  void applyAnnouncesOncePerCall() {
    const int before = m_counter.count;
    Preferences::setText(QStringLiteral("appIcon"), QStringLiteral("grape"));
    AppIconOption::current().apply();
    QTRY_COMPARE_WITH_TIMEOUT(m_counter.count, before + 1, 30000);
    // Applying the same choice again announces it again.
    AppIconOption::current().apply();
    QTRY_COMPARE_WITH_TIMEOUT(m_counter.count, before + 2, 30000);
    // The choice was on disk before the signal went out.
    QSettings fresh(QSettings::NativeFormat, QSettings::UserScope,
                    QStringLiteral("io.vantrel.VantrelFS"));
    QCOMPARE(fresh.value(QStringLiteral("appIcon")).toString(), QStringLiteral("grape"));
    // A later signal arrives after these two: none is doubled.
    AppIconOption::orange().apply();
    QTRY_COMPARE_WITH_TIMEOUT(m_counter.count, before + 3, 30000);
    QCOMPARE(AppIconOption::observations(), 1);  // followed once however often applied
  }

  void applyShowsTheIconInTheDesktopStyle() {
    QGuiApplication::setWindowIcon(QIcon());
    QPalette light = QGuiApplication::palette();
    light.setColor(QPalette::Window, Qt::white);
    QGuiApplication::setPalette(light);
    AppIconOption::orange().apply();
    const QRgb own = QGuiApplication::windowIcon().isNull() ? 0 : iconColour();

    Preferences::setText(QStringLiteral("appIcon"), QStringLiteral("grape"));
    AppIconOption::current().apply();
    QCOMPARE(iconColour(), QColor(Qt::red).rgb());
    // The desktop turns dark: the dark file shows.
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QGuiApplication::setPalette(dark);
    QTRY_COMPARE_WITH_TIMEOUT(iconColour(), QColor(Qt::blue).rgb(), 30000);
    // Teal has no dark file: the icon stays as it was.
    Preferences::setText(QStringLiteral("appIcon"), QStringLiteral("teal"));
    AppIconOption::current().apply();
    QCOMPARE(iconColour(), QColor(Qt::blue).rgb());
    // Back to light: teal's light file.
    QGuiApplication::setPalette(light);
    QTRY_COMPARE_WITH_TIMEOUT(iconColour(), QColor(Qt::green).rgb(), 30000);
    // Orange brings back the application's own icon.
    Preferences::setText(QStringLiteral("appIcon"), QStringLiteral("orange"));
    AppIconOption::current().apply();
    QCOMPARE(QGuiApplication::windowIcon().isNull() ? 0 : iconColour(), own);
  }
};

QTEST_MAIN(AppearanceTest)
#include "AppearanceTest.moc"
