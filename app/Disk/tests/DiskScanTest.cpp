// DiskScan against the scripted engine: the order of its requests, what each reply, failure and
// cancellation changes, staleness on an injected clock, and the scan and home measurement
// running side by side.
#include <QSignalSpy>
#include <QTest>

#include "Disk/DiskScan.h"
#include "Disk/DiskScans.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

const Json kVolumes = Json::array(
    {{{"name", "Root"}, {"mount", "/"}, {"total", 1000}, {"used", 600}, {"free", 400}}});
const Json kSweep = {{"os", "Linux"},
                     {"home", "/home/me"},
                     {"categories",
                      {{{"id", "caches"},
                        {"title", "Caches"},
                        {"detail", "Data programs keep to run faster and rebuild when it's gone."},
                        {"safety", "safe"},
                        {"bytes", 3072},
                        {"items", {{{"path", "/home/me/.cache/a"}, {"bytes", 3072}}}}}}}};
const Json kHome = Json::array({{{"path", "/home/me/big"}, {"bytes", 9000}}});

Json answer(const Json& result) { return {{"result", result}}; }
Json failure(const char* text) { return {{"error", text}}; }
const Json kSilent = {{"silent", true}};

QStringList methods(const QList<Json>& requests) {
  QStringList out;
  for (const Json& r : requests) {
    const QString m = QString::fromStdString(r.value("method", std::string()));
    if (m.startsWith(QLatin1String("disk."))) out << m;
  }
  return out;
}

// A clock the test moves by hand.
struct Clock {
  QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC);
  std::function<QDateTime()> fn() {
    return [this] { return now; };
  }
};

bool settled(DiskScan& scan) {
  return QTest::qWaitFor([&] { return !scan.scanning(); }, 60000);
}

}  // namespace

class DiskScanTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  // Volumes first, the sweep after its reply, both with {connection}; the sweep's arrival sets
  // scannedAt from the clock; fresh for exactly 600 s, stale a millisecond later. Equal volumes
  // on a second scan don't notify.
  void scanThenStaleness() {
    FakeEngine fake(
        {{"methods", {{"disk.volumes", {answer(kVolumes)}}, {"disk.sweep", {answer(kSweep)}}}}});
    Engine engine;
    DiskScan scan(QStringLiteral("local"));
    Clock clock;
    scan.setClock(clock.fn());
    QVERIFY(scan.isStale());  // never scanned
    QSignalSpy volumes(&scan, &DiskScan::volumesChanged);
    QSignalSpy sweeps(&scan, &DiskScan::sweepChanged);
    scan.scan(engine);
    QVERIFY(scan.scanning());
    QVERIFY(settled(scan));
    QCOMPARE(methods(fake.requests()), (QStringList{"disk.volumes", "disk.sweep"}));
    for (const Json& r : fake.requests())
      if (methods({r}).size()) QVERIFY(r["params"] == Json({{"connection", "local"}}));
    QCOMPARE(scan.volumes()->first().name, QStringLiteral("Root"));
    QCOMPARE(scan.sweep()->categories.first().items.first().bytes, qint64(3072));
    QCOMPARE(scan.scannedAt(), std::optional<QDateTime>(clock.now));
    QVERIFY(!scan.error());
    const QDateTime at = clock.now;
    clock.now = at.addMSecs(600000);
    QVERIFY(!scan.isStale());
    clock.now = at.addMSecs(600001);
    QVERIFY(scan.isStale());

    scan.scan(engine);
    QVERIFY(settled(scan));
    QCOMPARE(volumes.count(), 1);  // the same volumes again: no notification
    QCOMPARE(sweeps.count(), 2);   // every sweep assignment notifies
  }

  // A failed volumes request still sends the sweep; its success is shown with the error.
  // A later failed sweep keeps the earlier sweep and time; a null sweep clears the sweep and
  // still sets the time.
  void failuresAndNull() {
    FakeEngine fake({{"methods",
                      {{"disk.volumes", {failure("ssh: connection refused"), answer(kVolumes)}},
                       {"disk.sweep", {answer(kSweep), failure("du: boom"), answer(nullptr)}}}}});
    Engine engine;
    DiskScan scan(QStringLiteral("box"));
    Clock clock;
    scan.setClock(clock.fn());
    scan.scan(engine);
    QVERIFY(settled(scan));
    QCOMPARE(scan.error(), std::optional<QString>(QStringLiteral("ssh: connection refused")));
    QVERIFY(!scan.volumes());
    QVERIFY(scan.sweep());
    const QDateTime first = clock.now;
    QCOMPARE(scan.scannedAt(), std::optional<QDateTime>(first));

    clock.now = first.addSecs(60);
    scan.scan(engine);
    QVERIFY(!scan.error());  // a scan clears the error when it starts
    QVERIFY(settled(scan));
    QCOMPARE(scan.error(), std::optional<QString>(QStringLiteral("du: boom")));
    QVERIFY(scan.sweep());
    QCOMPARE(scan.sweep()->home, QStringLiteral("/home/me"));
    QCOMPARE(scan.scannedAt(), std::optional<QDateTime>(first));

    clock.now = first.addSecs(120);
    scan.scan(engine);
    QVERIFY(settled(scan));
    QVERIFY(!scan.sweep());
    QCOMPARE(scan.scannedAt(), std::optional<QDateTime>(clock.now));
  }

  // Cancelling while volumes waits changes only the flag: no sweep request, nothing else set.
  // The home measurement runs beside a scan; each cancel clears only its own flag.
  void cancellingAndSideBySide() {
    FakeEngine fake(
        {{"methods", {{"disk.volumes", {kSilent}}, {"disk.home", {kSilent, answer(kHome)}}}}});
    Engine engine;
    DiskScan scan(QStringLiteral("local"));
    scan.scan(engine);
    scan.measureHome(engine);
    QVERIFY(scan.scanning() && scan.measuringHome());
    QVERIFY(QTest::qWaitFor([&] { return methods(fake.requests()).size() == 2; }, 60000));
    scan.cancelScan();
    QVERIFY(!scan.scanning());
    QVERIFY(scan.measuringHome());
    scan.cancelHome();
    QVERIFY(!scan.measuringHome());
    // The engine is told to stop both requests.
    QVERIFY(QTest::qWaitFor(
        [&] { return fake.requests(QStringLiteral("request.cancel")).size() == 2; }, 60000));
    QCoreApplication::processEvents();
    QVERIFY(!scan.volumes() && !scan.sweep() && !scan.error() && !scan.scannedAt() && !scan.home());
    QCOMPARE(methods(fake.requests()), (QStringList{"disk.volumes", "disk.home"}));

    // A measurement that answers; the scan error of before stays (home doesn't clear it).
    scan.measureHome(engine);
    QVERIFY(QTest::qWaitFor([&] { return !scan.measuringHome(); }, 60000));
    QCOMPARE(scan.home()->first().path, QStringLiteral("/home/me/big"));
  }

  // A second scan replaces the first while its sweep waits: the first one's cancellation
  // doesn't end the newer scan (it stays scanning until its own replies).
  void aNewerScanReplacesTheRunningOne() {
    FakeEngine fake(
        {{"methods", {{"disk.volumes", {answer(kVolumes), kSilent}}, {"disk.sweep", {kSilent}}}}});
    Engine engine;
    DiskScan scan(QStringLiteral("local"));
    scan.scan(engine);
    QVERIFY(QTest::qWaitFor([&] { return methods(fake.requests()).size() == 2; }, 60000));
    scan.scan(engine);
    QVERIFY(QTest::qWaitFor(
        [&] {
          return methods(fake.requests()).size() == 3 &&
                 fake.requests(QStringLiteral("request.cancel")).size() == 1;
        },
        60000));
    QCoreApplication::processEvents();
    QVERIFY(scan.scanning());
    QCOMPARE(methods(fake.requests()), (QStringList{"disk.volumes", "disk.sweep", "disk.volumes"}));
  }

  // Two connection ids get two models; the same id the same model, results kept.
  void oneModelPerConnection() {
    DiskScans scans;
    DiskScan* local = scans.scan(QStringLiteral("local"));
    QVERIFY(local != scans.scan(QStringLiteral("box")));
    QCOMPARE(scans.scan(QStringLiteral("local")), local);
    QCOMPARE(local->connection(), QStringLiteral("local"));
  }
};

QTEST_GUILESS_MAIN(DiskScanTest)
#include "DiskScanTest.moc"
