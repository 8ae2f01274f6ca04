// AppState against the real `vantrelfs serve`, end to end. A case whose engine methods aren't
// in this build yet is skipped (and says which); it runs as soon as they answer.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "App/AppState.h"
#include "App/LinkRouter.h"
#include "Browser/BrowserTransfers.h"
#include "testsupport/TestState.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// QSKIP returns from the function it is expanded in, so this belongs directly in a test slot,
// ahead of the engine and state it would otherwise build for nothing. The loop stops at the first
// method that isn't answered, so the skip message names just that one. The do/while wrapper makes
// the call a single statement that takes a semicolon.
#define REQUIRE_ENGINE_METHODS(...)                                                           \
  do {                                                                                        \
    for (const char* m : {__VA_ARGS__})                                                       \
      if (!realEngineAnswers(QString::fromLatin1(m)))                                         \
        QSKIP(qPrintable(                                                                     \
            QStringLiteral("the engine doesn't answer %1 yet").arg(QString::fromLatin1(m)))); \
  } while (false)

// Waits for the start-up loads; leaves what they reported in the error text.
// The start-up loads have run and the engine has said hello (requests are answered side by side:
// "hello", which waits for the library, may come last).
void settle(AppState& s) {
  // The spy sees only signals sent after it exists, so call settle straight after building the
  // state: with refreshedAll already sent, the wait below would run its full minute and fail.
  QSignalSpy refreshed(&s, &AppState::refreshedAll);
  QVERIFY(refreshed.wait(60000));
  QTRY_COMPARE_WITH_TIMEOUT(s.engine().status().kind, Engine::Status::Ready, 60000);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  // A failure to make the folders isn't checked here; it shows as a failed open. A short write
  // also answers false.
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  // A file that can't be opened reads as empty, so comparing with non-empty bytes fails for a
  // missing file too.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True for any state that is no longer active, failure included, so callers check the state or the
// copied bytes afterwards. An unknown id answers false, which keeps a polling caller waiting until
// the record appears.
bool ended(const AppState& s, const QString& id) {
  for (const Transfer& t : s.transfers().records())
    if (t.id == id) return !t.isActive();
  return false;
}

}  // namespace

class RealEngineTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  // kill -9 of the engine child: the client starts it again and it says hello.
  void killedEngineComesBack() {
    // Declared before the state, so the engine set-up is there first and is torn down last.
    RealEngine real;
    TestState t;
    AppState& s = *t.state;
    settle(s);
    // A failed check inside settle returns from settle alone, so readiness is checked again before
    // the pid is taken.
    QCOMPARE(s.engine().status().kind, Engine::Status::Ready);
    const qint64 first = s.engine().childPid();
    QSignalSpy status(&s.engine(), &Engine::statusChanged);
    QCOMPARE(::kill(pid_t(first), SIGKILL), 0);
    // Right after the kill the status can still read Ready from the old child, so Ready alone
    // could pass at once. Two changes, leaving Ready and coming back, show that a restart
    // happened.
    QVERIFY(QTest::qWaitFor(
        [&] { return status.size() >= 2 && s.engine().status().kind == Engine::Status::Ready; },
        60000));
    QVERIFY(s.engine().childPid() != first);
  }

  void startUpListsTheConnections() {
    REQUIRE_ENGINE_METHODS("connections.list", "jobs.list", "transfers.list");
    RealEngine real;
    TestState t;
    AppState& s = *t.state;
    settle(s);
    QVERIFY2(!s.session().error(), qPrintable(s.session().error().value_or(QString())));
    QVERIFY(s.connections().connection(QStringLiteral("local")));
    QVERIFY(s.connections().connection(QStringLiteral("rclone:disk")));

    // The link's path "/in/" has to arrive in the browser request as "in", without its outer
    // slashes.
    s.links().openLink(QStringLiteral("vantrelfs://open?connection=rclone:disk&path=/in/"));
    QVERIFY(QTest::qWaitFor([&] { return s.session().browserRequest().has_value(); }, 30000));
    QCOMPARE(s.session().browserRequest()->path, std::optional<QString>(QStringLiteral("in")));
  }

  // Upload, download to open and paste, each to its end.
  void transfersRunToTheirEnd() {
    REQUIRE_ENGINE_METHODS("connections.list", "transfers.list", "transfers.copy");
    RealEngine real;
    QTemporaryDir local;
    ScopedEnv env;
    // Set before the state is built, so whatever looks up the temporary folder from then on gets
    // this test's own.
    env.set("TMPDIR", local.path());
    TestState t;
    AppState& s = *t.state;
    settle(s);
    // Drops anything start-up reported, so the error checks below speak only of the transfers.
    s.session().setError(std::nullopt);

    const QString source = local.filePath(QStringLiteral("up.txt"));
    QVERIFY(writeFile(source, "uploaded"));
    // The done callback doesn't mean the bytes have arrived: the transfer's end is awaited
    // separately below.
    QVERIFY(runToEnd([&](auto done) {
      s.browserTransfers().upload({QUrl::fromLocalFile(source)},
                                  {QStringLiteral("rclone:disk"), QStringLiteral("in")}, done);
    }));
    QVERIFY2(!s.session().error(), qPrintable(s.session().error().value_or(QString())));
    // The newest transfer is expected first, so the id is taken before another one starts; the
    // paste below reads its own id from the same place.
    const QString upload = s.transfers().records().first().id;
    QVERIFY(QTest::qWaitFor([&] { return ended(s, upload); }, 60000));
    QCOMPARE(s.transfers().records().first().state, QStringLiteral("done"));
    QCOMPARE(s.session().changeCount({QStringLiteral("rclone:disk"), QStringLiteral("in")}),
             qint64(1));
    // Read straight from the folder behind the remote: "in" on rclone:disk is diskFolder()/in.
    QCOMPARE(readFile(real.diskFolder() + QStringLiteral("/in/up.txt")), QByteArray("uploaded"));

    Entry entry;
    entry.name = QStringLiteral("up.txt");
    entry.path = QStringLiteral("in/up.txt");
    QVERIFY(runToEnd(
        [&](auto done) { s.browserTransfers().open(entry, QStringLiteral("rclone:disk"), done); }));
    QVERIFY(QTest::qWaitFor([&] { return !t.opened.isEmpty(); }, 60000));
    QCOMPARE(readFile(t.opened.first().toLocalFile()), QByteArray("uploaded"));

    s.session().setClipboard(
        Clipboard{QStringLiteral("rclone:disk"), {QStringLiteral("in/up.txt")}, false});
    QVERIFY(runToEnd([&](auto done) {
      // Nothing here creates "back"; the paste has to make it.
      s.browserTransfers().paste({QStringLiteral("local"), local.filePath(QStringLiteral("back"))},
                                 done);
    }));
    const QString paste = s.transfers().records().first().id;
    QVERIFY(QTest::qWaitFor([&] { return ended(s, paste); }, 60000));
    QCOMPARE(readFile(local.filePath(QStringLiteral("back/up.txt"))), QByteArray("uploaded"));
    QVERIFY2(!s.session().error(), qPrintable(s.session().error().value_or(QString())));
  }

  // Follows one job from saving to its recorded run: the transfer must carry the job's id, copy
  // src into dst, and leave a last run on the job.
  void jobRunsAsATransfer() {
    REQUIRE_ENGINE_METHODS("connections.list", "jobs.list", "jobs.save", "jobs.run");
    RealEngine real;
    QVERIFY(writeFile(real.diskFolder() + QStringLiteral("/src/a.txt"), "a"));
    TestState t;
    AppState& s = *t.state;
    settle(s);
    Job job = Job::blank();
    job.name = QStringLiteral("Nightly");
    job.source = {QStringLiteral("rclone:disk"), QStringLiteral("src")};
    job.destination = {QStringLiteral("rclone:disk"), QStringLiteral("dst")};
    Capture<Job> saved;
    // Saved through the engine directly, so the application's own list learns of the job only from
    // the refresh below.
    s.engine().call<Job>(QStringLiteral("jobs.save"), job, this, saved.sink());
    QVERIFY(saved.wait());
    // The message is built even when the check holds: only a failed reply has an error.
    QVERIFY2(saved.reply().ok(),
             saved.reply().ok() ? "" : qPrintable(saved.reply().error().description()));
    QVERIFY(runToEnd([&](auto done) { s.jobsService().refresh(done); }));
    // Exactly one job, so first() below is surely the one just saved.
    QCOMPARE(s.jobs().records().size(), 1);
    QVERIFY(runToEnd([&](auto done) { s.jobsService().run(s.jobs().records().first(), done); }));
    const QString run = s.transfers().records().first().id;
    QCOMPARE(s.transfers().records().first().jobId,
             std::optional<QString>(s.jobs().records().first().id));
    QVERIFY(QTest::qWaitFor([&] { return ended(s, run); }, 60000));
    QCOMPARE(readFile(real.diskFolder() + QStringLiteral("/dst/a.txt")), QByteArray("a"));
    // The last run may show up later than the transfer's end, so it is polled for.
    QVERIFY(QTest::qWaitFor(
        [&] {
          // The emptiness test must come first, since first() needs a non-empty list.
          return !s.jobs().records().isEmpty() && s.jobs().records().first().lastRun.has_value();
        },
        60000));
  }

  // Rename, import and delete a remote of rclone.conf, with editing allowed.
  void remoteEdits() {
    REQUIRE_ENGINE_METHODS("connections.list", "rclone.save", "rclone.import", "rclone.delete");
    RealEngine real;
    TestState t;
    AppState& s = *t.state;
    settle(s);
    s.session().setError(std::nullopt);
    QVERIFY(runToEnd([&](auto done) { s.settingsService().setRcloneEditing(true, done); }));
    QVERIFY(s.connections().rcloneEditing());
    // Selected before the rename, so the test can see the selection follow the remote from
    // rclone:disk to rclone:disk2.
    s.session().setSelection(SidebarItem::connection(QStringLiteral("rclone:disk")));
    QVERIFY(runToEnd([&](auto done) {
      // The spaces around the new name must be trimmed: " disk2 " gives the id rclone:disk2.
      s.connectionsService().renameRemote(
          *s.connections().connection(QStringLiteral("rclone:disk")), QStringLiteral(" disk2 "),
          done);
    }));
    QVERIFY2(!s.session().error(), qPrintable(s.session().error().value_or(QString())));
    QCOMPARE(s.session().selection(),
             std::optional<SidebarItem>(SidebarItem::connection(QStringLiteral("rclone:disk2"))));
    // Also guards the import below, which dereferences this lookup.
    QVERIFY(s.connections().connection(QStringLiteral("rclone:disk2")));

    QVERIFY(runToEnd([&](auto done) {
      s.connectionsService().importRemote(
          *s.connections().connection(QStringLiteral("rclone:disk2")), false, done);
    }));
    QVERIFY2(!s.session().error(), qPrintable(s.session().error().value_or(QString())));
    // The import must move the selection to the new connection, whose id isn't known here, so it
    // is looked up through the selection. The remote itself stays listed, as the delete below
    // still needs it.
    QCOMPARE(s.connections().connection(s.session().selection()->connectionId)->source,
             QStringLiteral("vantrelfs"));

    QVERIFY(runToEnd([&](auto done) {
      s.connectionsService().deleteRemote(
          *s.connections().connection(QStringLiteral("rclone:disk2")), false, done);
    }));
    QVERIFY2(!s.session().error(), qPrintable(s.session().error().value_or(QString())));
    QVERIFY(!s.connections().connection(QStringLiteral("rclone:disk2")));
  }
};

QTEST_MAIN(RealEngineTest)
#include "RealEngineTest.moc"
