// The scheduler agent as a systemd user timer, in a throw-away home without a user manager:
// `systemctl --user enable/disable/is-enabled` work on the unit files alone.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include "Platform/SchedulerAgent.h"
#include "Platform/SystemdTimerAgent.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// The systemd user folder of the throw-away home.
struct TempHome {
  // Each path is set before an agent is built, so the unit files and the program's data land under
  // one temporary folder.
  TempHome() {
    env.set("HOME", dir.path());
    // An inherited XDG_CONFIG_HOME would replace ~/.config as systemd's place for user units, and
    // units() would look in the wrong folder.
    env.unset("XDG_CONFIG_HOME");
    env.set("XDG_RUNTIME_DIR", dir.filePath(QStringLiteral("run")));  // no user manager there
    // An inherited address could still lead to the real session's bus, whatever XDG_RUNTIME_DIR
    // says.
    env.unset("DBUS_SESSION_BUS_ADDRESS");
    // The space, "%" and "$" are there to test quoting: the service file must hold this name as
    // "data %%1$$HOME".
    env.set("VANTRELFS_ROOT", dir.filePath(QStringLiteral("data %1$HOME")));
    QDir(dir.path()).mkpath(QStringLiteral("run"));
  }
  QString units() const { return dir.filePath(QStringLiteral(".config/systemd/user")); }
  // Enabling a timer wanted by timers.target creates this link and disabling removes it, so its
  // presence shows the state on disk.
  QString link() const {
    return units() + QStringLiteral("/timers.target.wants/") + SystemdTimerAgent::timerName();
  }

  // Declared before env, so the folder exists when the constructor body uses its path and is
  // destroyed after env.
  QTemporaryDir dir;
  ScopedEnv env;
};

const QString kNotRegistered = QStringLiteral("Scheduled jobs only run while a schedule is set.");
const QString kEnabled =
    QStringLiteral("Scheduled jobs run in the background, even when VantrelFS is closed.");

// Runs an update and waits until the service answered.
bool settle(SchedulerAgent& agent, bool needed) {
  agent.update(needed);
  // Waiting runs the event loop, so the answer can arrive; after 60 seconds of being busy this
  // gives false and the caller's QVERIFY fails.
  return QTest::qWaitFor([&] { return !agent.busy(); }, 60000);
}

}  // namespace

// The first four tests use SystemdTimerAgent, the fourth with a fake systemctl; updateDecisions
// puts a scripted service in its place to count calls. Each test builds its own agent.
class SchedulerAgentTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  void enableAndDisableTheTimer() {
    TempHome home;
    SchedulerAgent agent(std::make_unique<SystemdTimerAgent>(QStringLiteral(VANTRELFS_ENGINE_BIN)));
    QCOMPARE(agent.summary(), kNotRegistered);

    QVERIFY(settle(agent, true));
    QVERIFY2(!agent.error(), qPrintable(agent.error().value_or(QString())));
    QCOMPARE(agent.status(), LoginAgentService::Status::Enabled);
    QCOMPARE(agent.summary(), kEnabled);
    const QFileInfo link(home.link());
    QVERIFY(link.isSymLink());
    QCOMPARE(link.symLinkTarget(), home.units() + u'/' + SystemdTimerAgent::timerName());

    QFile service(home.units() + u'/' + SystemdTimerAgent::serviceName());
    QVERIFY(service.open(QIODevice::ReadOnly));
    const QString unit = QString::fromUtf8(service.readAll());
    // The newline in the expected text proves that nothing follows the "scheduler" argument.
    QVERIFY(unit.contains(
        QStringLiteral("ExecStart=\"%1\" scheduler\n").arg(QStringLiteral(VANTRELFS_ENGINE_BIN))));
    // Values are taken literally: "%" and "$" don't expand.
    QVERIFY(unit.contains(QStringLiteral("Environment=\"VANTRELFS_ROOT=%1\"\n")
                              .arg(home.dir.filePath(QStringLiteral("data %%1$$HOME")))));

    QVERIFY(settle(agent, false));
    QVERIFY(!agent.error());
    // isSymLink() asks about the link itself; exists() would follow it and also be false for a
    // link left dangling.
    QVERIFY(!QFileInfo(home.link()).isSymLink());
    QCOMPARE(agent.status(), LoginAgentService::Status::NotRegistered);
    QCOMPARE(agent.summary(), kNotRegistered);
    QVERIFY(
        QFileInfo::exists(home.units() + u'/' + SystemdTimerAgent::timerName()));  // the timer only
  }

  // A timer the user masked: asks for approval, and registering says why it can't.
  void maskedTimerNeedsApproval() {
    TempHome home;
    // QFile::link() doesn't create parent folders, so the unit folder has to be made first.
    QVERIFY(QDir().mkpath(home.units()));
    // A unit file linked to /dev/null is how systemd marks a unit as masked, and enabling such a
    // unit fails.
    QVERIFY(QFile::link(QStringLiteral("/dev/null"),
                        home.units() + u'/' + SystemdTimerAgent::timerName()));
    SchedulerAgent agent(std::make_unique<SystemdTimerAgent>(QStringLiteral(VANTRELFS_ENGINE_BIN)));
    QVERIFY(settle(agent, false));
    QCOMPARE(agent.status(), LoginAgentService::Status::RequiresApproval);
    QCOMPARE(agent.summary(),
             QStringLiteral("Allow VantrelFS in systemd user timers to run scheduled jobs."));
    QVERIFY(settle(agent, true));
    // The failed registration leaves the status as it was, but its error now takes the place of
    // the approval hint in the summary.
    QVERIFY(agent.error());
    QVERIFY(agent.summary().startsWith(
        QStringLiteral("Scheduled jobs can't run while the app is closed: ")));
    QCOMPARE(agent.status(), LoginAgentService::Status::RequiresApproval);
  }

  // The same missing engine gives two texts: a general one while no schedule needs it, and an
  // error naming the path once one does.
  void missingEngineIsNotFound() {
    TempHome home;
    const QString engine = home.dir.filePath(QStringLiteral("no-engine"));
    SchedulerAgent agent(std::make_unique<SystemdTimerAgent>(engine));
    QVERIFY(settle(agent, false));
    QCOMPARE(agent.summary(), QStringLiteral("The scheduler isn't in this build of the app."));
    QVERIFY(settle(agent, true));
    QCOMPARE(
        agent.summary(),
        QStringLiteral(
            "Scheduled jobs can't run while the app is closed: Couldn't find the engine at %1.")
            .arg(engine));
  }

  // A systemctl that doesn't answer holds nobody up: update() returns at once, the event loop runs
  // on, and a second update waits for the first and then runs with the newest wish.
  void slowSystemctlNeverBlocksTheWindow() {
    TempHome home;
    QTemporaryDir bin;
    const QString release = bin.filePath(QStringLiteral("release"));
    const QString log = bin.filePath(QStringLiteral("calls"));
    QFile script(bin.filePath(QStringLiteral("systemctl")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The fake systemctl logs its verb, which is "$2" because "--user" comes first, then polls
    // until the release file exists. The state file carries the last enable or disable to later
    // calls; before the first one, cat fails and is-enabled prints "disabled".
    script.write(QStringLiteral("#!/bin/sh\n"
                                "echo \"$2\" >> '%1'\n"
                                "while [ ! -e '%2' ]; do sleep 0.05; done\n"
                                "if [ \"$2\" = is-enabled ]; then cat '%3' 2>/dev/null || echo "
                                "disabled; fi\n"
                                "if [ \"$2\" = enable ]; then echo enabled > '%3'; fi\n"
                                "if [ \"$2\" = disable ]; then echo disabled > '%3'; fi\n")
                     .arg(log, release, bin.filePath(QStringLiteral("state")))
                     .toUtf8());
    // Closing writes out the buffered text, and Linux refuses to run a file that is still open for
    // writing.
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
    // The fake must come first to be found before the real systemctl; the old PATH stays because
    // the script itself needs sleep and cat.
    home.env.set("PATH", bin.path() + u':' + qEnvironmentVariable("PATH"));

    SchedulerAgent agent(std::make_unique<SystemdTimerAgent>(QStringLiteral(VANTRELFS_ENGINE_BIN)));
    agent.update(true);
    QVERIFY(agent.busy());
    bool ticked = false;
    // A zero timer fires only when the event loop runs, so ticked shows that update() didn't block
    // it.
    QTimer::singleShot(0, this, [&] { ticked = true; });
    QVERIFY(QTest::qWaitFor([&] { return ticked; }));
    QVERIFY(agent.busy());  // systemctl can't have answered yet
    agent.update(false);    // waits for the first

    // Creating the file lets the waiting call go on and keeps later calls from waiting at all.
    QFile(release).open(QIODevice::WriteOnly);
    QVERIFY(QTest::qWaitFor([&] { return !agent.busy(); }, 60000));
    QFile calls(log);
    QVERIFY(calls.open(QIODevice::ReadOnly));
    // Four calls for each update: read the state, two to change it, read it again. The second
    // group starts only after the first is complete, so the two updates didn't overlap.
    QCOMPARE(QString::fromUtf8(calls.readAll()).split(u'\n', Qt::SkipEmptyParts),
             (QStringList{"is-enabled", "enable", "start", "is-enabled", "is-enabled", "disable",
                          "stop", "is-enabled"}));
    QCOMPARE(agent.status(), LoginAgentService::Status::NotRegistered);
    QVERIFY(!agent.error());
  }

  // Which calls update() makes, and what it keeps.
  void updateDecisions() {
    auto owned = std::make_unique<ScriptedLoginAgent>();
    // The object stays where it is when its unique_ptr moves into the agent, so this reference is
    // valid as long as the agent lives.
    ScriptedLoginAgent& service = *owned;
    SchedulerAgent agent(std::move(owned));

    // There is no settle() in this test: the checks rely on the scripted service having answered
    // by the time update() returns.
    agent.update(false);  // not registered, not needed: no call
    QVERIFY(service.calls.isEmpty());

    service.afterRegister = LoginAgentService::Status::RequiresApproval;
    agent.update(true);
    agent.update(true);  // waiting for approval counts as not enabled: registered again
    QCOMPARE(service.calls, (QStringList{QStringLiteral("register"), QStringLiteral("register")}));

    service.state = LoginAgentService::Status::Enabled;
    service.failure = QStringLiteral("no bus");
    agent.update(false);
    QCOMPARE(service.calls.last(), QStringLiteral("unregister"));
    QCOMPARE(agent.summary(),
             QStringLiteral("Scheduled jobs can't run while the app is closed: no bus"));

    service.failure.reset();
    agent.update(true);  // enabled and needed: no call, the old failure goes
    // Still the two registers and one unregister from above.
    QCOMPARE(service.calls.size(), 3);
    QCOMPARE(agent.summary(), kEnabled);

    service.state = LoginAgentService::Status::NotFound;
    agent.update(false);
    QCOMPARE(agent.summary(), QStringLiteral("The scheduler isn't in this build of the app."));
  }
};

QTEST_MAIN(SchedulerAgentTest)
#include "SchedulerAgentTest.moc"
