// Moving ticked sweep items of this computer to the Trash: a rename into the freedesktop Trash
// of a scratch home (on the same file system as the items, where Qt uses $XDG_DATA_HOME/Trash),
// one item after another; an item that fails reports "name: reason" while the others move;
// info items and paths gone from the sweep never move; a new scan starts afterwards.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "Disk/DiskScan.h"
#include "Disk/SweepTrash.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

void write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

int count(const QList<Json>& requests, const char* method) {
  int n = 0;
  for (const Json& r : requests) n += r.value("method", std::string()) == method;
  return n;
}

// A home folder of its own, with its data folder, set as HOME and XDG_DATA_HOME while it lives.
struct ScratchHome {
  QTemporaryDir dir;
  QString home = dir.filePath(QStringLiteral("home"));
  QString data = home + QStringLiteral("/.local/share");
  ScopedEnv env;
  ScratchHome() {
    QDir().mkpath(data);
    env.set("HOME", home);
    env.set("XDG_DATA_HOME", data);
  }
};

}  // namespace

class SweepTrashTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  void localItemsGoToTheTrashOneByOne() {
    ScratchHome scratch;
    const QString &home = scratch.home, &data = scratch.data;
    const QString cache = home + QStringLiteral("/.cache");
    const QString first = cache + QStringLiteral("/first"),
                  second = cache + QStringLiteral("/second"),
                  third = cache + QStringLiteral("/third"), kept = home + QStringLiteral("/kept");
    write(first + QStringLiteral("/blob"), "1111");
    write(second, "22");
    write(third, "333");
    write(kept, "info only");
    auto item = [](const QString& p, qint64 b) {
      return Json{{"path", p.toStdString()}, {"bytes", b}};
    };
    const Json sweep = {{"os", "Linux"},
                        {"home", home.toStdString()},
                        {"categories",
                         {{{"id", "caches"},
                           {"title", "Caches"},
                           {"detail", "d"},
                           {"safety", "safe"},
                           {"bytes", 12288},
                           {"items", {item(first, 4096), item(second, 4096), item(third, 4096)}}},
                          {{"id", "trash"},
                           {"title", "Trash"},
                           {"detail", "d"},
                           {"safety", "info"},
                           {"bytes", 4096},
                           {"items", {item(kept, 4096)}}}}}};
    FakeEngine fake({{"methods",
                      {{"disk.volumes", {{{"result", Json::array()}}}},
                       {"disk.sweep", {{{"result", sweep}}}}}}});
    Engine engine;
    DiskScan scan(QStringLiteral("local"));
    scan.scan(engine);
    QVERIFY(QTest::qWaitFor([&] { return !scan.scanning(); }, 60000));
    QVERIFY(scan.sweep());

    // The second item goes before the move: it fails by name, the first and third still move.
    QVERIFY(QFile::remove(second));
    std::optional<SweepTrash::Outcome> outcome;
    QVERIFY(SweepTrash::start(engine, scan, {first, second, third, kept, home + "/gone"},
                              [&](SweepTrash::Outcome o) { outcome = o; }));
    QVERIFY(QTest::qWaitFor([&] { return outcome.has_value(); }, 60000));
    QVERIFY(outcome->error);
    QVERIFY2(outcome->error->startsWith(QStringLiteral("second: ")), qPrintable(*outcome->error));
    QVERIFY(!outcome->error->contains(QStringLiteral("first")));
    QVERIFY(!outcome->done);
    const QString trash = data + QStringLiteral("/Trash");
    QVERIFY(QFile::exists(trash + QStringLiteral("/files/first/blob")));
    QVERIFY(QFile::exists(trash + QStringLiteral("/files/third")));
    QVERIFY(!QFile::exists(first) && !QFile::exists(third));
    QFile info(trash + QStringLiteral("/info/first.trashinfo"));
    QVERIFY(info.open(QIODevice::ReadOnly));
    const QByteArray record = info.readAll();
    QVERIFY(record.startsWith("[Trash Info]"));
    QVERIFY2(record.contains("Path=" + QFile::encodeName(first)), record.constData());
    QVERIFY(QFile::exists(kept));  // info items never move
    QVERIFY(QTest::qWaitFor([&] { return count(fake.requests(), "disk.volumes") == 2; }, 60000));

    // Nothing failing: the success text counts the paths moved and the bytes measured before.
    write(second, "22");
    QVERIFY(QTest::qWaitFor([&] { return !scan.scanning(); }, 60000));
    outcome.reset();
    QVERIFY(SweepTrash::start(engine, scan, {second}, [&](SweepTrash::Outcome o) { outcome = o; }));
    QVERIFY(QTest::qWaitFor([&] { return outcome.has_value(); }, 60000));
    QCOMPARE(outcome->done,
             std::optional<QString>(QStringLiteral("Moved 1 item (4.1 kB) to the Trash.")));
    QVERIFY(!outcome->error);
    QVERIFY(QFile::exists(trash + QStringLiteral("/files/second")));
  }

  // Between the scan and the move the cache folder becomes a link to Documents, or an item is
  // replaced: the move skips it with its reason and what the link points at stays where it is;
  // the home folder's sizes, shown before, are measured again with the rescan.
  void localMovesSkipWhatIsNoLongerTheScannedFile() {
    ScratchHome scratch;
    const QString &home = scratch.home, &data = scratch.data;
    const QString cache = home + QStringLiteral("/.cache"), docs = home + "/Documents";
    write(cache + "/x", "cache x");
    write(cache + "/y", "cache y");
    write(cache + "/z", "cache z");
    write(docs + "/x", "the user's x");
    auto item = [](const QString& p) {
      struct stat st {};
      ::lstat(QFile::encodeName(p).constData(), &st);
      return Json{{"path", p.toStdString()},
                  {"bytes", 4096},
                  {"fileId", QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino).toStdString()}};
    };
    const Json sweep = {
        {"os", "Linux"},
        {"home", home.toStdString()},
        {"categories",
         {{{"id", "caches"},
           {"title", "Caches"},
           {"detail", "d"},
           {"safety", "safe"},
           {"bytes", 12288},
           {"items", {item(cache + "/x"), item(cache + "/y"), item(cache + "/z")}}}}}};
    FakeEngine fake({{"methods",
                      {{"disk.volumes", {{{"result", Json::array()}}}},
                       {"disk.home", {{{"result", Json::array()}}}},
                       {"disk.sweep", {{{"result", sweep}}}}}}});
    Engine engine;
    DiskScan scan(QStringLiteral("local"));
    scan.scan(engine);
    scan.measureHome(engine);
    QVERIFY(QTest::qWaitFor([&] { return !scan.scanning() && !scan.measuringHome(); }, 60000));
    QVERIFY(scan.sweep() && scan.home());

    // y is replaced by another file (the old one kept, so its inode isn't reused); z stays.
    QVERIFY(QFile::rename(cache + "/y", home + "/y-old"));
    write(cache + "/y", "new y");
    std::optional<SweepTrash::Outcome> outcome;
    QVERIFY(SweepTrash::start(engine, scan, {cache + "/y", cache + "/z"},
                              [&](SweepTrash::Outcome o) { outcome = o; }));
    QVERIFY(QTest::qWaitFor([&] { return outcome.has_value(); }, 60000));
    QCOMPARE(outcome->error,
             std::optional<QString>(QStringLiteral("skipped y: it changed since the scan")));
    QVERIFY(QFile::exists(cache + "/y"));
    QVERIFY(!QFile::exists(cache + "/z"));
    QVERIFY(QTest::qWaitFor([&] { return count(fake.requests(), "disk.home") == 2; }, 60000));
    QVERIFY(QTest::qWaitFor([&] { return !scan.scanning() && !scan.measuringHome(); }, 60000));

    // The cache folder swapped for a link to Documents: nothing there moves.
    QVERIFY(QFile::rename(cache, home + "/.cache-old"));
    QVERIFY(QFile::link(docs, cache));
    outcome.reset();
    QVERIFY(SweepTrash::start(engine, scan, {cache + "/x"},
                              [&](SweepTrash::Outcome o) { outcome = o; }));
    QVERIFY(QTest::qWaitFor([&] { return outcome.has_value(); }, 60000));
    QCOMPARE(outcome->error,
             std::optional<QString>(QStringLiteral("skipped x: a folder on its way is a link")));
    QVERIFY(QFile::exists(docs + "/x"));
    QVERIFY(!QFile::exists(data + "/Trash/files/x"));
  }

  // An SFTP host's move carries each item's device and inode for the engine to check.
  void remoteMovesSendWhatTheSweepSaw() {
    const Json sweep = {{"os", "Linux"},
                        {"home", "/home/u"},
                        {"categories",
                         {{{"id", "caches"},
                           {"title", "Caches"},
                           {"detail", "d"},
                           {"safety", "safe"},
                           {"bytes", 8192},
                           {"items",
                            {{{"path", "/home/u/.cache/a"}, {"bytes", 4096}, {"fileId", "5:17"}},
                             {{"path", "/home/u/.cache/b"}, {"bytes", 4096}}}}}}}};
    FakeEngine fake({{"methods",
                      {{"disk.volumes", {{{"result", Json::array()}}}},
                       {"disk.trash", {{{"result", Json::object()}}}},
                       {"disk.sweep", {{{"result", sweep}}}}}}});
    Engine engine;
    DiskScan scan(QStringLiteral("sftp1"));
    scan.scan(engine);
    QVERIFY(QTest::qWaitFor([&] { return !scan.scanning(); }, 60000));
    std::optional<SweepTrash::Outcome> outcome;
    QVERIFY(SweepTrash::start(engine, scan, {"/home/u/.cache/a", "/home/u/.cache/b"},
                              [&](SweepTrash::Outcome o) { outcome = o; }));
    QVERIFY(QTest::qWaitFor([&] { return outcome.has_value(); }, 60000));
    Json params;
    for (const Json& r : fake.requests())
      if (r.value("method", std::string()) == "disk.trash") params = r["params"];
    QCOMPARE(
        QString::fromStdString(params.dump()),
        QStringLiteral(
            R"({"connection":"sftp1","paths":["/home/u/.cache/a","/home/u/.cache/b"],"fileIds":["5:17",""]})"));
  }

  // Without a sweep nothing happens.
  void withoutASweepNothingMoves() {
    FakeEngine fake(Json::object());
    Engine engine;
    DiskScan scan(QStringLiteral("local"));
    bool called = false;
    QVERIFY(!SweepTrash::start(engine, scan, {QStringLiteral("/tmp/x")},
                               [&](SweepTrash::Outcome) { called = true; }));
    QCoreApplication::processEvents();
    QVERIFY(!called);
    QVERIFY(fake.requests().isEmpty());
  }
};

QTEST_GUILESS_MAIN(SweepTrashTest)
#include "SweepTrashTest.moc"
