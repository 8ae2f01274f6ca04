// The disk tools against the real engine: on this computer with a fixture home (the engine's
// HOME), and over SSH with the loopback OpenSSH server of the engine's tests (run through the
// testpeer program; skipped where it can't run). Scan, home sizes, moving ticked items to the
// Trash and the rescan that follows.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "Disk/DiskScan.h"
#include "Disk/SweepTrash.h"
#include "testsupport/TestPeer.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// Missing parent folders are made first. QVERIFY returns only from this helper, so after a failed
// open the test is marked failed but the caller runs on. The file is flushed and closed when f
// goes out of scope.
void write(const QString& path, int bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(bytes, 'x'));
}

// A home with two caches, a package manager cache, something in the Trash and a big folder.
void makeHome(const QString& home) {
  write(home + QStringLiteral("/.cache/fontconfig/a"), 20000);
  write(home + QStringLiteral("/.cache/thumbnails/b"), 9000);
  write(home + QStringLiteral("/.npm/_cacache/c"), 5000);
  write(home + QStringLiteral("/.local/share/Trash/files/old"), 3000);
  // Larger than the other four files together (37000 bytes), so Videos is expected first among the
  // home sizes.
  write(home + QStringLiteral("/Videos/film"), 60000);
}

// Null both without a sweep and for an id the sweep doesn't list.
const SweepResult* category(const DiskScan& scan, const char* id) {
  if (!scan.sweep()) return nullptr;
  for (const SweepResult& c : scan.sweep()->categories)
    if (c.id == QLatin1String(id)) return &c;
  return nullptr;
}

// Keeps the sweep's order, so comparisons check order too. A null category gives an empty list,
// which makes a missing category a readable mismatch instead of a crash.
QStringList paths(const SweepResult* c) {
  QStringList out;
  if (c)
    for (const SweepItem& i : c->items) out << i.path;
  return out;
}

// Runs the event loop for up to four minutes until the scanning flag drops. True means only that
// the scan ended, so callers look at error() separately.
bool scanned(DiskScan& scan) {
  return QTest::qWaitFor([&] { return !scan.scanning(); }, 240000);
}

}  // namespace

// Each test builds its own home, engine and scan, so neither depends on what the other moved.
class DiskEndToEndTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  void thisComputerWithAFixtureHome() {
    RealEngine real;
    QTemporaryDir scratch;
    const QString home = scratch.filePath(QStringLiteral("home"));
    makeHome(home);
    const QString data = home + QStringLiteral("/.local/share");
    // Declared before the engine and the scan, so it is destroyed after both and the variables
    // hold for their whole life.
    ScopedEnv env;
    env.set("HOME", home);  // the engine's and Qt's home
    // Makes Qt's Trash the same folder that makeHome filled and the sweep lists.
    env.set("XDG_DATA_HOME", data);
    Engine engine;
    DiskScan scan(QStringLiteral("local"));
    scan.scan(engine);
    scan.measureHome(engine);
    QVERIFY(scanned(scan));
    QVERIFY2(!scan.error(), qPrintable(scan.error().value_or(QString())));
    QVERIFY(scan.volumes() && !scan.volumes()->isEmpty());
    QCOMPARE(scan.sweep()->home, home);
    QCOMPARE(paths(category(scan, "caches")),
             (QStringList{home + "/.cache/fontconfig", home + "/.cache/thumbnails"}));
    QCOMPARE(paths(category(scan, "devcaches")), (QStringList{home + "/.npm/_cacache"}));
    QCOMPARE(category(scan, "trash")->safety, QStringLiteral("info"));
    // scanned() doesn't cover the home measurement, which runs beside the scan and has its own
    // flag.
    QVERIFY(QTest::qWaitFor([&] { return !scan.measuringHome(); }, 240000));
    QVERIFY(scan.home() && !scan.home()->isEmpty());
    QCOMPARE(scan.home()->first().path, home + QStringLiteral("/Videos"));

    // The whole caches category and the Trash's item (info: never moves).
    std::optional<SweepTrash::Outcome> outcome;
    QVERIFY(SweepTrash::start(
        engine, scan,
        {home + "/.cache/fontconfig", home + "/.cache/thumbnails", home + "/.local/share/Trash"},
        [&](SweepTrash::Outcome o) { outcome = o; }));
    QVERIFY(QTest::qWaitFor([&] { return outcome.has_value(); }, 60000));
    QVERIFY2(!outcome->error, qPrintable(outcome->error.value_or(QString())));
    // Three paths were ticked, but the Trash's own item doesn't count. Only the start is compared,
    // which leaves the measured size open.
    QVERIFY(outcome->done->startsWith(QStringLiteral("Moved 2 items (")));
    QVERIFY(QFile::exists(data + QStringLiteral("/Trash/files/fontconfig/a")));
    QVERIFY(QFile::exists(data + QStringLiteral("/Trash/info/thumbnails.trashinfo")));
    QVERIFY(QFile::exists(data + QStringLiteral("/Trash/files/old")));
    QVERIFY(scan.scanning());  // the rescan that follows every move
    QVERIFY(scanned(scan));
    // With both of its items moved, the category is expected to be absent from the new sweep, not
    // listed empty.
    QVERIFY(!category(scan, "caches"));
  }

  void overSSH() {
    QTemporaryDir fixture;
    makeHome(fixture.path());
    TestPeer sshd(QStringLiteral("sshd"), {QStringLiteral("--home-from"), fixture.path()});
    // Comes before the error check because a skipped peer carries its reason in error() too.
    if (sshd.skipped()) QSKIP(qPrintable(sshd.error()));
    QVERIFY2(sshd.error().isEmpty(), qPrintable(sshd.error()));
    RealEngine real;
    QTemporaryDir confDir;
    const QString conf = confDir.filePath(QStringLiteral("rclone.conf"));
    {
      // The inner block closes the file, so the configuration is on disk before the engine is
      // made.
      QFile f(conf);
      QVERIFY(f.open(QIODevice::WriteOnly));
      // The section name must match the "rclone:box" connection below. The four values are filled
      // in by one arg() call, so a percent sign inside a path isn't taken for a placeholder.
      f.write(QStringLiteral("[box]\ntype = sftp\nhost = 127.0.0.1\nport = %1\nuser = %2\n"
                             "key_file = %3\nknown_hosts_file = %4\n\n")
                  .arg(sshd.value("port"), sshd.value("user"), sshd.value("keyFile"),
                       sshd.value("knownHosts"))
                  .toUtf8());
    }
    ScopedEnv env;
    env.set("VANTRELFS_RCLONE_CONFIG", conf);
    // Expected paths are built from the home the peer reports, not from the fixture's path.
    const QString home = sshd.value("home");
    Engine engine;
    DiskScan scan(QStringLiteral("rclone:box"));
    scan.scan(engine);
    QVERIFY(scanned(scan));
    QVERIFY2(!scan.error(), qPrintable(scan.error().value_or(QString())));
    QCOMPARE(scan.sweep()->os, QStringLiteral("Linux"));
    QCOMPARE(scan.sweep()->home, home);
    QCOMPARE(paths(category(scan, "caches")),
             (QStringList{home + "/.cache/fontconfig", home + "/.cache/thumbnails"}));

    std::optional<SweepTrash::Outcome> outcome;
    // Videos is in no category of the sweep, so it is dropped and one item counts.
    QVERIFY(SweepTrash::start(engine, scan, {home + "/.cache/thumbnails", home + "/Videos"},
                              [&](SweepTrash::Outcome o) { outcome = o; }));
    QVERIFY(QTest::qWaitFor([&] { return outcome.has_value(); }, 120000));
    QVERIFY2(!outcome->error, qPrintable(outcome->error.value_or(QString())));
    QVERIFY(outcome->done->startsWith(QStringLiteral("Moved 1 item (")));
    const QString trash = home + QStringLiteral("/.local/share/Trash");
    QVERIFY(QFile::exists(trash + QStringLiteral("/files/thumbnails/b")));
    QVERIFY(QFile::exists(trash + QStringLiteral("/info/thumbnails.trashinfo")));
    QVERIFY(QFile::exists(home + QStringLiteral("/Videos/film")));  // never part of the sweep
    QVERIFY(scanned(scan));
    // One cache is left, so here the category stays with a single item.
    QCOMPARE(paths(category(scan, "caches")), (QStringList{home + "/.cache/fontconfig"}));
  }
};

QTEST_GUILESS_MAIN(DiskEndToEndTest)
#include "DiskEndToEndTest.moc"
