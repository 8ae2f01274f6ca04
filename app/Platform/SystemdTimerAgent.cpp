/*
 * Registers the scheduler by writing two unit files and driving systemctl as a child process.
 * Registering runs writeUnits(), then enable, then start; unregistering runs disable, then stop.
 * Each step begins in the callback of the one before, so the order holds without blocking the
 * event loop. The children and the zero-delay timers hang on m_children, so pending answers are
 * dropped when the agent goes.
 */
#include "Platform/SystemdTimerAgent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>
#include <memory>

#include "Platform/AppIdentity.h"

namespace vfsapp {

namespace {

// A systemctl that hasn't answered by then is ended.
constexpr int kSystemctlLimitMs = 60000;

// One argument or assignment of a unit file, double-quoted: specifiers ("%") and variable
// expansion ("$") are escaped so a path is taken literally.
QString quoted(const QString& value) {
  // For example, /opt/50%/a b becomes "/opt/50%%/a b": the quotes keep the space inside one
  // argument and the doubled percent sign reads back as a single one. Quotes and backslashes get a
  // backslash in front.
  QString out = QStringLiteral("\"");
  for (const QChar c : value) {
    if (c == u'"' || c == u'\\') out += u'\\';
    if (c == u'%') out += u'%';
    if (c == u'$') out += u'$';
    out += c;
  }
  return out + u'"';
}

}  // namespace

SystemdTimerAgent::SystemdTimerAgent(QString engine) : m_engine(std::move(engine)) {}

QString SystemdTimerAgent::timerName() {
  return AppIdentity::appId() + QStringLiteral(".scheduler.timer");
}
QString SystemdTimerAgent::serviceName() {
  return AppIdentity::appId() + QStringLiteral(".scheduler.service");
}

QString SystemdTimerAgent::unitFolder() {
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  // An empty XDG_CONFIG_HOME counts as unset.
  const QString base = config.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : config;
  return base + QStringLiteral("/systemd/user");
}

QString SystemdTimerAgent::serviceUnit() const {
  // With Type=oneshot the service counts as starting until the scheduler exits, so a timer tick
  // during a long run doesn't start a second one beside it.
  QString unit = QStringLiteral(
                     "[Unit]\n"
                     "Description=VantrelFS scheduled jobs\n"
                     "\n"
                     "[Service]\n"
                     "Type=oneshot\n"
                     "ExecStart=%1 scheduler\n")
                     .arg(quoted(m_engine));
  // The scheduler works on the same data folder and rclone.conf as the application's engine.
  for (const char* name : {"VANTRELFS_ROOT", "VANTRELFS_CACHE", "VANTRELFS_RCLONE_CONFIG"}) {
    // Only variables set in this process are written; one set to an empty value still gets its
    // line.
    if (qEnvironmentVariableIsSet(name))
      unit += QStringLiteral("Environment=%1\n")
                  .arg(quoted(QString::fromLatin1(name) + u'=' + qEnvironmentVariable(name)));
  }
  return unit;
}

QString SystemdTimerAgent::timerUnit() {
  // The calendar line fires at second 0 of every minute. systemd may delay a timer by its
  // accuracy, one minute by default, so 5s keeps the starts close to the full minute.
  return QStringLiteral(
      "[Unit]\n"
      "Description=Start due VantrelFS jobs\n"
      "\n"
      "[Timer]\n"
      "OnCalendar=*-*-* *:*:00\n"
      "AccuracySec=5s\n"
      "\n"
      "[Install]\n"
      "WantedBy=timers.target\n");
}

void SystemdTimerAgent::systemctl(const QStringList& arguments, std::function<void(Outcome)> done) {
  auto* process = new QProcess(&m_children);
  auto* limit = new QTimer(process);
  limit->setSingleShot(true);
  limit->setInterval(kSystemctlLimitMs);
  // Both signal handlers below hold a copy of the answer lambda. The shared pointer gives them one
  // callback between them, so once either has emptied it the other does nothing.
  auto shared = std::make_shared<std::function<void(Outcome)>>(std::move(done));
  // Answers once, from the event loop, and lets the process go.
  auto answer = [process, shared](Outcome outcome) {
    if (!*shared) return;
    auto done = std::move(*shared);
    *shared = nullptr;
    // Deletion is deferred because this runs inside a signal of the process itself.
    process->deleteLater();
    done(std::move(outcome));
  };
  QObject::connect(process, &QProcess::finished, process,
                   [process, answer](int exitCode, QProcess::ExitStatus status) {
                     Outcome outcome;
                     // A process that crashed or was killed has no usable exit code, so it reports
                     // -1, as one that never started does.
                     outcome.exitCode = status == QProcess::NormalExit ? exitCode : -1;
                     outcome.out = QString::fromUtf8(process->readAllStandardOutput()).trimmed();
                     outcome.err = QString::fromUtf8(process->readAllStandardError()).trimmed();
                     answer(std::move(outcome));
                   });
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [process, answer](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart) return;  // finished() reports the rest
                     Outcome outcome;
                     outcome.err = process->errorString();
                     answer(std::move(outcome));
                   });
  // Killing makes finished() fire with a crash exit, so a timeout reaches the callback by the
  // ordinary path. The timer is a child of the process and can't outlive it.
  QObject::connect(limit, &QTimer::timeout, process, [process] { process->kill(); });
  process->start(QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + arguments);
  // Gives systemctl end of file on its input, so it can't sit waiting for any.
  process->closeWriteChannel();
  limit->start();
}

void SystemdTimerAgent::status(std::function<void(Status)> done) {
  if (!QFileInfo(m_engine).isExecutable()) {
    // Answers from the event loop, not from inside this call, so callers see the same order as
    // with a real systemctl run.
    QTimer::singleShot(0, &m_children, [done] { done(Status::NotFound); });
    return;
  }
  systemctl({QStringLiteral("is-enabled"), timerName()}, [done](Outcome o) {
    // The printed word decides, not the exit code, because is-enabled also exits non-zero for a
    // disabled unit. Empty output, as when systemctl can't start, ends as NotRegistered.
    if (o.out == QLatin1String("enabled") || o.out == QLatin1String("enabled-runtime"))
      return done(Status::Enabled);
    if (o.out.startsWith(QLatin1String("masked"))) return done(Status::RequiresApproval);
    done(Status::NotRegistered);
  });
}

std::optional<QString> SystemdTimerAgent::writeUnits() const {
  const QString folder = unitFolder();
  if (!QDir().mkpath(folder)) return QStringLiteral("Couldn't create %1.").arg(folder);
  const QList<QPair<QString, QString>> units{{serviceName(), serviceUnit()},
                                             {timerName(), timerUnit()}};
  for (const auto& [name, content] : units) {
    const QString path = folder + u'/' + name;
    // A unit the user masked (a link to /dev/null) is left alone: enabling then says why.
    if (QFileInfo(path).isSymLink()) continue;
    QFile existing(path);
    // A file that already has this exact content is not rewritten.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content.toUtf8()) continue;
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed write
    // leaves the old unit whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content.toUtf8()) < 0 || !file.commit())
      return QStringLiteral("Couldn't write %1: %2").arg(path, file.errorString());
  }
  return std::nullopt;
}

void SystemdTimerAgent::registerAgent(Done done) {
  std::optional<QString> failure;
  // Checked before anything is written, so no unit is created for an engine that can't be run.
  if (!QFileInfo(m_engine).isExecutable())
    failure = QStringLiteral("Couldn't find the engine at %1.").arg(m_engine);
  else
    failure = writeUnits();
  if (failure) {
    QTimer::singleShot(0, &m_children, [done, failure] { done(failure); });
    return;
  }
  systemctl({QStringLiteral("enable"), timerName()}, [this, done](Outcome o) {
    // systemctl's own error text is preferred. One killed at the time limit with nothing printed
    // gives "failed (exit -1)".
    if (o.exitCode != 0)
      return done(o.err.isEmpty()
                      ? QStringLiteral("systemctl --user enable failed (exit %1).").arg(o.exitCode)
                      : o.err);
    // Start it now when a user manager runs; without one it starts at the next login.
    systemctl({QStringLiteral("start"), timerName()}, [done](Outcome) { done(std::nullopt); });
  });
}

void SystemdTimerAgent::unregisterAgent(Done done) {
  systemctl({QStringLiteral("disable"), timerName()}, [this, done](Outcome o) {
    if (o.exitCode != 0)
      return done(o.err.isEmpty()
                      ? QStringLiteral("systemctl --user disable failed (exit %1).").arg(o.exitCode)
                      : o.err);
    // Disabling only takes the timer out of later logins; one already running would keep firing
    // until stopped. The outcome of the stop is ignored, since there may be no user manager to
    // ask.
    systemctl({QStringLiteral("stop"), timerName()}, [done](Outcome) { done(std::nullopt); });
  });
}

}  // namespace vfsapp
