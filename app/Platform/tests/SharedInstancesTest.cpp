// The only two shared instances of the application, the accent store and the updater: one per
// run, and a test can reset each without replacing the object others hold.
#include <QSignalSpy>
#include <QtTest>

#include "Platform/Preferences.h"
#include "Platform/Updater.h"
#include "Stores/AccentStore.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

// Both objects live on from one test to the next, so a value left by a test stays until something
// resets it.
class SharedInstancesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  void accentStoreRereadsThePreference() {
    AccentStore& store = AccentStore::shared();
    QCOMPARE(&AccentStore::shared(), &store);
    QCOMPARE(store.choice(), QStringLiteral("system"));
    // Attached before the first reset, so the count covers the preference write and the reset
    // together: one signal for "system" to "teal".
    QSignalSpy changed(&store, &AccentStore::choiceChanged);
    Preferences::setText(QString::fromLatin1(Preferences::kAccentColor), QStringLiteral("teal"));
    AccentStore::resetShared();
    QCOMPARE(store.choice(), QStringLiteral("teal"));
    QCOMPARE(changed.size(), 1);
    AccentStore::resetShared();  // nothing new: no signal
    QCOMPARE(changed.size(), 1);
    Preferences::setText(QString::fromLatin1(Preferences::kAccentColor),
                         QStringLiteral("no such colour"));
    // An unknown colour name falls back to "system" instead of keeping "teal".
    AccentStore::resetShared();
    QCOMPARE(store.choice(), QStringLiteral("system"));
  }

  void updaterTakesAnotherFeed() {
    Updater& updater = Updater::shared();
    QCOMPARE(&Updater::shared(), &updater);
    // Names under .invalid never resolve, so no real feed can be reached.
    Updater::resetShared(QStringLiteral("https://updates.example.invalid/appcast.xml"));
    QVERIFY(updater.isConfigured());
    // Configured but not yet able to check: checkEnabled() needs both flags.
    QVERIFY(!updater.checkEnabled());
    // Stands in for the update framework's report.
    updater.setCanCheckForUpdates(true);
    QSignalSpy checks(&updater, &Updater::checkRequested);
    updater.checkForUpdates();
    QCOMPARE(checks.size(), 1);
    // A feed of blanks counts as none, and the reset also takes back the permission given above,
    // so the next check emits nothing and the count stays at 1.
    Updater::resetShared(QStringLiteral("  "));
    QVERIFY(!updater.isConfigured());
    QVERIFY(!updater.canCheckForUpdates());
    updater.checkForUpdates();
    QCOMPARE(checks.size(), 1);
  }
};

QTEST_GUILESS_MAIN(SharedInstancesTest)

#include "SharedInstancesTest.moc"
