// AppState's start-up, loads and event handling: against the real engine for what it answers
// today, against the scripted fake for the methods still to come.
#include <QSignalSpy>
#include <QTest>

#include "App/AppState.h"
#include "Client/Empty.h"
#include "Platform/Preferences.h"
#include "Records/Hello.h"
#include "testsupport/TestState.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// Keeps the order of the requests. One without a method gives an empty string instead of being
// dropped, so it would still show in a comparison.
QStringList methods(const QList<Json>& requests) {
  QStringList out;
  for (const Json& r : requests) out << QString::fromStdString(r.value("method", std::string()));
  return out;
}

// One connection from each of three sources. The sidebar test depends on these ids: "a1b2c3d4e5f6"
// and "rclone:disk" are listed here, while its "0000deadbeef" is not.
const Json kConnections = {{"connections",
                            {{{"id", "local"},
                              {"name", "This Computer"},
                              {"source", "local"},
                              {"backend", "local"},
                              {"supported", true}},
                             {{"id", "a1b2c3d4e5f6"},
                              {"name", "Cloud"},
                              {"source", "vantrelfs"},
                              {"preset", "s3"},
                              {"backend", "s3"},
                              {"supported", true}},
                             {{"id", "rclone:disk"},
                              {"name", "disk"},
                              {"source", "rclone"},
                              {"backend", "local"},
                              {"supported", true}}}},
                           {"rcloneConf", "ok"},
                           {"rclonePath", "/home/me/.config/rclone/rclone.conf"},
                           {"rcloneVersion", "1709820309000000000-42"}};

// The schedule is left out entirely for an unscheduled job, so a list can mix jobs that need the
// login agent with jobs that don't.
Json job(const char* id, bool scheduled) {
  Json j = {{"id", id},
            {"name", id},
            {"mode", "copy"},
            {"source", {{"connection", "local"}, {"path", "/a"}}},
            {"destination", {{"connection", "disk"}, {"path", ""}}}};
  if (scheduled) j["schedule"] = {{"every", 60}, {"enabled", true}};
  return j;
}

// Asks the fake for its next "emit" step (events written before an {ok} reply) and waits.
void emitStep(AppState& state, QObject* context) {
  // The reply is optional because the scripts answer "emit" in two ways, with {ok} in one test and
  // with null in another.
  Capture<std::optional<OK>> reply;
  state.engine().call<std::optional<OK>>(QStringLiteral("emit"), Empty{}, context, reply.sink());
  // QVERIFY returns from this helper only: a wait that times out marks the test as failed, but the
  // calling test goes on to its next line.
  QVERIFY(reply.wait());
}

}  // namespace

// Each test builds its engine before the TestState, so the engine is also destroyed after it. The
// spy on refreshedAll is made before the first wait, so that the signal can't pass unseen.
class AppStateTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  // Start-up against the real engine: hello, settings and presets load; the lists the engine
  // doesn't serve yet report their error, and later steps still run.
  void startUpAgainstTheRealEngine() {
    RealEngine real;
    TestState t;
    AppState& s = *t.state;
    QSignalSpy refreshed(&s, &AppState::refreshedAll);
    // No event loop has run in this test yet, so these are the values the stores hold before any
    // reply: the configuration counts as "ok", the local connection is selected and the lists are
    // empty.
    QCOMPARE(s.connections().rcloneConf(), QStringLiteral("ok"));
    QCOMPARE(s.session().selection(),
             std::optional<SidebarItem>(SidebarItem::connection(QStringLiteral("local"))));
    QVERIFY(s.connections().records().isEmpty() && s.transfers().records().isEmpty() &&
            s.jobs().records().isEmpty() && !s.connections().presets());

    QVERIFY(refreshed.wait(60000));
    // Requests are answered side by side: "hello", which waits for the library, may come last.
    QTRY_COMPARE_WITH_TIMEOUT(s.engine().status().kind, Engine::Status::Ready, 60000);
    // hello() is dereferenced only after the wait for Ready, since refreshedAll alone doesn't
    // promise that its reply is in.
    QCOMPARE(s.engine().hello()->root, real.root());
    QVERIFY(s.connections().presets() && !s.connections().presets()->presets.isEmpty() &&
            !s.connections().presets()->backends.isEmpty());
    QCOMPARE(s.settings().value(), (Settings{false, false}));

    // Methods are tried in the order in which start-up loads them, because a later failure
    // replaces the shared error. If both are missing, the text expected is the one for
    // "jobs.list", the last entry.
    QStringList missing;
    for (const char* method : {"connections.list", "jobs.list"})
      if (!realEngineAnswers(QString::fromLatin1(method))) missing << QString::fromLatin1(method);
    if (missing.isEmpty())
      QVERIFY2(!s.session().error(), qPrintable(s.session().error().value_or(QString())));
    else
      QCOMPARE(s.session().error(),
               std::optional<QString>(missing.last() +
                                      QStringLiteral(" is not available yet in this build")));
    if (!missing.contains(QStringLiteral("connections.list"))) {
      QVERIFY(s.connections().connection(QStringLiteral("local")));
      QVERIFY(s.connections().connection(QStringLiteral("rclone:disk")));
    }
  }

  // The order of the start-up loads, each after the previous reply; a failure doesn't stop them.
  void refreshAllRunsEveryStep() {
    // The second load is the one that fails, so the steps after it show whether start-up goes on.
    FakeEngine fake(
        {{"methods",
          {{"settings.get", {{{"result", {{"editRcloneConf", true}, {"noFastList", true}}}}}},
           {"connections.list", {{{"error", "read connections: boom"}}}},
           {"jobs.list", {{{"result", Json::array()}}}},
           {"presets", {{{"result", {{"presets", Json::array()}, {"backends", Json::array()}}}}}},
           {"transfers.list",
            {{{"result", {transferJson(QStringLiteral("t1"), QStringLiteral("queued"))}}}}}}}});
    TestState t;
    AppState& s = *t.state;
    QSignalSpy refreshed(&s, &AppState::refreshedAll);
    QVERIFY(refreshed.wait(30000));
    // The whole list is compared, so an extra request, a repeated one or a changed order fails
    // here, not only a missing one.
    QCOMPARE(methods(fake.requests()),
             (QStringList{QStringLiteral("hello"), QStringLiteral("settings.get"),
                          QStringLiteral("connections.list"), QStringLiteral("jobs.list"),
                          QStringLiteral("presets"), QStringLiteral("transfers.list")}));
    // The loads that succeed after the failed one must not clear its error.
    QCOMPARE(s.session().error(), std::optional<QString>(QStringLiteral("read connections: boom")));
    QCOMPARE(s.settings().value(), (Settings{true, true}));
    QVERIFY(s.connections().presets());
    QCOMPARE(s.transfers().records().size(), 1);
    // A transfer that is only queued already counts as active.
    QCOMPARE(s.transfers().activeCount(), qint64(1));
    QVERIFY(t.agent->calls.isEmpty());  // no enabled schedule, nothing registered
  }

  // The connection list updates the sidebar store; the job list, the login agent.
  void connectionsPruneTheSidebarAndJobsRegisterTheAgent() {
    // Stored before the TestState is built, so that it is there when the sidebar store reads it.
    Preferences::setData(
        Preferences::kSidebar,
        R"({"groupOf":{"a1b2c3d4e5f6":"Work","0000deadbeef":"Old","rclone:disk":"Work"},"emptyGroups":[],)"
        R"("childOrder":{},"groupParents":{},"groupLooks":{},"looks":{"0000deadbeef":{"icon":"star"},)"
        R"("rclone:disk":{"color":"red"}},"collapsed":[],"showLocal":true,"showVantrel":true,"showDodezazAV":true})");
    FakeEngine fake({{"methods",
                      {{"connections.list", {{{"result", kConnections}}}},
                       {"jobs.list", {{{"result", {job("j1", false), job("j2", true)}}}}}}}});
    TestState t;
    AppState& s = *t.state;
    QSignalSpy refreshed(&s, &AppState::refreshedAll);
    QVERIFY(refreshed.wait(30000));
    QVERIFY(!s.session().error());
    QCOMPARE(s.connections().records().size(), 3);
    QCOMPARE(s.connections().connection(QStringLiteral("a1b2c3d4e5f6"))->name,
             QStringLiteral("Cloud"));
    QVERIFY(!s.connections().connection(QStringLiteral("nope")));
    QCOMPARE(s.connections().rcloneVersion(), QStringLiteral("1709820309000000000-42"));
    QVERIFY(!s.connections().rcloneEditing());

    // "0000deadbeef" is not in the connection list, so its group entry and look go, and "Old",
    // left without members, is kept as an empty group. "rclone:disk" is listed but still ends up
    // without a group, while its look stays.
    QCOMPARE(s.sidebar().groupOf(),
             (QMap<QString, QString>{{QStringLiteral("a1b2c3d4e5f6"), QStringLiteral("Work")}}));
    QCOMPARE(s.sidebar().emptyGroups(), QStringList{QStringLiteral("Old")});
    QCOMPARE(s.sidebar().looks().keys(), QStringList{QStringLiteral("rclone:disk")});
    // The cleaned-up sidebar must be written back as well, not just held in memory.
    QVERIFY(Preferences::data(Preferences::kSidebar)->contains(R"("emptyGroups":["Old"])"));

    // Of the two jobs only "j2" has an enabled schedule, and the agent is registered exactly once.
    QCOMPARE(t.agent->calls, QStringList{QStringLiteral("register")});
    QCOMPARE(
        s.scheduler().summary(),
        QStringLiteral("Scheduled jobs run in the background, even when VantrelFS is closed."));
    // Preferences outlive the TestState, so the key is removed to keep this sidebar out of the
    // tests that follow.
    Preferences::open()->remove(QString::fromLatin1(Preferences::kSidebar));
  }

  // "transfer" events keep the list and move the change counters when a transfer ends.
  void transferEvents() {
    // The trailing slash is deliberate: the counter is looked up below as "x/y", so the path has
    // to be normalised on the way.
    const Json moveDestination = {{"connection", "disk"}, {"path", "x/y/"}};
    Json failedMove = transferJson(QStringLiteral("t-move"), QStringLiteral("failed"),
                                   QStringLiteral("move"), moveDestination);
    Json failedJobRun =
        transferJson(QStringLiteral("t-job"), QStringLiteral("failed"), QStringLiteral("sync"),
                     {{"connection", "disk"}, {"path", "backup"}});
    // The job id is what sets this failure apart from the failed move: its error text must not
    // reach the session.
    failedJobRun["jobId"] = "j1";
    failedJobRun["error"] = "disk full";
    const Json done = transferJson(QStringLiteral("t-new"), QStringLiteral("done"));
    // The event lines go out ahead of the reply, so once emitStep has its reply the checks can
    // follow without another wait.
    auto step = [](const Json& lines) {
      return Json{{"before", lines}, {"result", {{"ok", true}}}};
    };
    // Each emitStep call uses up the next of these five steps, so their order must match the calls
    // below.
    FakeEngine fake(
        {{"methods",
          {{"emit",
            {step({eventLine("transfer", done)}), step({eventLine("transfer", failedMove)}),
             step({eventLine("transfer", failedJobRun)}), step({eventLine("transfer", done)}),
             step({eventLine("transfer", {{"id", 1}}), R"({"event":"transfer"})",
                   R"({"event":"weird"})"})}}}}});
    TestState t;
    AppState& s = *t.state;
    QSignalSpy refreshed(&s, &AppState::refreshedAll);
    QVERIFY(refreshed.wait(30000));
    // Only "emit" is scripted here, so the start-up loads may have left an error; it is cleared so
    // that the checks below see only what the events cause.
    s.session().setError(std::nullopt);

    emitStep(s, this);  // an unlisted transfer that is already done
    QCOMPARE(s.transfers().records().first().id, QStringLiteral("t-new"));
    QCOMPARE(s.session().changeCount({QStringLiteral("disk"), QStringLiteral("in")}), qint64(1));
    QVERIFY(!s.session().error());

    emitStep(s, this);  // a failed move without job and error text
    // The event carries no error text, so the message falls back to "unknown error".
    QCOMPARE(s.session().error(),
             std::optional<QString>(QStringLiteral("Move of report.pdf failed: unknown error")));
    // A move touches two folders, so both counters go up although it failed: the destination "x/y"
    // and the source folder, here the root of "cloud".
    QCOMPARE(s.session().changeCount({QStringLiteral("disk"), QStringLiteral("x/y")}), qint64(1));
    QCOMPARE(s.session().changeCount({QStringLiteral("cloud"), QString()}), qint64(1));

    emitStep(s, this);  // a failed job run reports nothing here, but its destination moves
    // Still the text of the failed move: "disk full" from the job run has not replaced it.
    QCOMPARE(s.session().error(),
             std::optional<QString>(QStringLiteral("Move of report.pdf failed: unknown error")));
    QCOMPARE(s.session().changeCount({QStringLiteral("disk"), QStringLiteral("backup")}),
             qint64(1));

    emitStep(s, this);  // "done" again: no longer active, nothing moves
    // The counter moves when a transfer ends, not with each "done" event, so it stays at 1. The
    // list stays at three as well, because the repeated id updates its record instead of adding
    // one.
    QCOMPARE(s.session().changeCount({QStringLiteral("disk"), QStringLiteral("in")}), qint64(1));
    QCOMPARE(s.transfers().records().size(), 3);

    // The three lines are a transfer whose id is a number, a transfer event without data and an
    // event of an unknown name; none may add a record.
    emitStep(s, this);  // lines that don't decode, and unknown events
    QCOMPARE(s.transfers().records().size(), 3);
  }

  // Each "job"/"jobs" event reloads the jobs; the reply that arrives last wins.
  void jobEventsReloadTheJobs() {
    // Start-up takes the first "jobs.list" reply, the empty one. The two events then cause two
    // requests: the first is answered with "slow" after 300 ms, the second with "quick" at once,
    // so the replies arrive in reverse order.
    FakeEngine fake({{"methods",
                      {{"jobs.list",
                        {{{"result", Json::array()}},
                         {{"result", {job("slow", false)}}, {"delayMs", 300}},
                         {{"result", {job("quick", false)}}}}},
                       {"emit",
                        {{{"before", {R"({"event":"job","data":"j1"})", R"({"event":"jobs"})"}},
                          {"result", nullptr}}}}}}});
    TestState t;
    AppState& s = *t.state;
    QSignalSpy refreshed(&s, &AppState::refreshedAll);
    QVERIFY(refreshed.wait(30000));
    // Made after start-up, so that it counts only the reloads caused by the events.
    QSignalSpy jobs(&s.jobs(), &JobsStore::changed);
    emitStep(s, this);
    // Waiting for both changes matters: after the first one the list still holds "quick".
    QVERIFY(QTest::qWaitFor([&] { return jobs.size() == 2; }, 30000));
    // One record, not two: a reply replaces the list instead of adding to it.
    QCOMPARE(s.jobs().records().size(), 1);
    QCOMPARE(s.jobs().records().first().id, QStringLiteral("slow"));
    // One request from start-up and one for each event, so two events close together are not
    // merged into a single reload.
    QCOMPARE(fake.requests(QStringLiteral("jobs.list")).size(), 3);
  }
};

// The test class is declared in a .cpp file, so its generated moc code has to be included at the
// end for the slots to be found.
QTEST_MAIN(AppStateTest)
#include "AppStateTest.moc"
