// The scheduler agent as a systemd user timer, in a throw-away home without a user manager:
// `systemctl --user enable/disable/is-enabled` work on the unit files alone.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "Platform/SchedulerAgent.h"
#include "Platform/SystemdTimerAgent.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// The systemd user folder of the throw-away home.
struct TempHome {
  TempHome() {
    env.set("HOME", dir.path());
    env.unset("XDG_CONFIG_HOME");
    env.set("XDG_RUNTIME_DIR", dir.filePath(QStringLiteral("run")));  // no user manager there
    env.unset("DBUS_SESSION_BUS_ADDRESS");
    env.set("VANTRELFS_ROOT", dir.filePath(QStringLiteral("data %1$HOME")));
    QDir(dir.path()).mkpath(QStringLiteral("run"));
  }
  QString units() const { return dir.filePath(QStringLiteral(".config/systemd/user")); }
  QString link() const {
    return units() + QStringLiteral("/timers.target.wants/") + SystemdTimerAgent::timerName();
  }

  QTemporaryDir dir;
  ScopedEnv env;
};

const QString kNotRegistered = QStringLiteral("Scheduled jobs only run while a schedule is set.");
const QString kEnabled =
    QStringLiteral("Scheduled jobs run in the background, even when VantrelFS is closed.");

}  // namespace

class SchedulerAgentTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  void enableAndDisableTheTimer() {
    TempHome home;
    SchedulerAgent agent(std::make_unique<SystemdTimerAgent>(QStringLiteral(VANTRELFS_ENGINE_BIN)));
    QCOMPARE(agent.summary(), kNotRegistered);

    agent.update(true);
    QVERIFY2(!agent.error(), qPrintable(agent.error().value_or(QString())));
    QCOMPARE(agent.status(), LoginAgentService::Status::Enabled);
    QCOMPARE(agent.summary(), kEnabled);
    const QFileInfo link(home.link());
    QVERIFY(link.isSymLink());
    QCOMPARE(link.symLinkTarget(), home.units() + u'/' + SystemdTimerAgent::timerName());

    QFile service(home.units() + u'/' + SystemdTimerAgent::serviceName());
    QVERIFY(service.open(QIODevice::ReadOnly));
    const QString unit = QString::fromUtf8(service.readAll());
    QVERIFY(unit.contains(
        QStringLiteral("ExecStart=\"%1\" scheduler\n").arg(QStringLiteral(VANTRELFS_ENGINE_BIN))));
    // Values are taken literally: "%" and "$" don't expand.
    QVERIFY(unit.contains(QStringLiteral("Environment=\"VANTRELFS_ROOT=%1\"\n")
                              .arg(home.dir.filePath(QStringLiteral("data %%1$$HOME")))));

    agent.update(false);
    QVERIFY(!agent.error());
    QVERIFY(!QFileInfo(home.link()).isSymLink());
    QCOMPARE(agent.status(), LoginAgentService::Status::NotRegistered);
    QCOMPARE(agent.summary(), kNotRegistered);
    QVERIFY(
        QFileInfo::exists(home.units() + u'/' + SystemdTimerAgent::timerName()));  // the timer only
  }

  // A timer the user masked: asks for approval, and registering says why it can't.
  void maskedTimerNeedsApproval() {
    TempHome home;
    QVERIFY(QDir().mkpath(home.units()));
    QVERIFY(QFile::link(QStringLiteral("/dev/null"),
                        home.units() + u'/' + SystemdTimerAgent::timerName()));
    SchedulerAgent agent(std::make_unique<SystemdTimerAgent>(QStringLiteral(VANTRELFS_ENGINE_BIN)));
    agent.update(false);
    QCOMPARE(agent.status(), LoginAgentService::Status::RequiresApproval);
    QCOMPARE(agent.summary(),
             QStringLiteral("Allow VantrelFS in systemd user timers to run scheduled jobs."));
    agent.update(true);
    QVERIFY(agent.error());
    QVERIFY(agent.summary().startsWith(
        QStringLiteral("Scheduled jobs can't run while the app is closed: ")));
    QCOMPARE(agent.status(), LoginAgentService::Status::RequiresApproval);
  }

  void missingEngineIsNotFound() {
    TempHome home;
    const QString engine = home.dir.filePath(QStringLiteral("no-engine"));
    SchedulerAgent agent(std::make_unique<SystemdTimerAgent>(engine));
    agent.update(false);
    QCOMPARE(agent.summary(), QStringLiteral("The scheduler isn't in this build of the app."));
    agent.update(true);
    QCOMPARE(
        agent.summary(),
        QStringLiteral(
            "Scheduled jobs can't run while the app is closed: Couldn't find the engine at %1.")
            .arg(engine));
  }

  // Which calls update() makes, and what it keeps.
  void updateDecisions() {
    auto owned = std::make_unique<ScriptedLoginAgent>();
    ScriptedLoginAgent& service = *owned;
    SchedulerAgent agent(std::move(owned));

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
    QCOMPARE(service.calls.size(), 3);
    QCOMPARE(agent.summary(), kEnabled);

    service.state = LoginAgentService::Status::NotFound;
    agent.update(false);
    QCOMPARE(agent.summary(), QStringLiteral("The scheduler isn't in this build of the app."));
  }
};

QTEST_MAIN(SchedulerAgentTest)
#include "SchedulerAgentTest.moc"
