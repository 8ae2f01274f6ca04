#include "Platform/SystemdTimerAgent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include "Platform/AppIdentity.h"

namespace vfsapp {

namespace {

// One argument or assignment of a unit file, double-quoted: specifiers ("%") and variable
// expansion ("$") are escaped so a path is taken literally.
QString quoted(const QString& value) {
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
  const QString base = config.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : config;
  return base + QStringLiteral("/systemd/user");
}

QString SystemdTimerAgent::serviceUnit() const {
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
    if (qEnvironmentVariableIsSet(name))
      unit += QStringLiteral("Environment=%1\n")
                  .arg(quoted(QString::fromLatin1(name) + u'=' + qEnvironmentVariable(name)));
  }
  return unit;
}

QString SystemdTimerAgent::timerUnit() {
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

SystemdTimerAgent::Outcome SystemdTimerAgent::systemctl(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + arguments);
  Outcome outcome;
  if (!process.waitForStarted(-1)) {
    outcome.err = process.errorString();
    return outcome;
  }
  process.closeWriteChannel();
  process.waitForFinished(60000);
  outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  outcome.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  outcome.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
  return outcome;
}

LoginAgentService::Status SystemdTimerAgent::status() {
  if (!QFileInfo(m_engine).isExecutable()) return Status::NotFound;
  const Outcome o = systemctl({QStringLiteral("is-enabled"), timerName()});
  if (o.out == QLatin1String("enabled") || o.out == QLatin1String("enabled-runtime"))
    return Status::Enabled;
  if (o.out.startsWith(QLatin1String("masked"))) return Status::RequiresApproval;
  return Status::NotRegistered;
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
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content.toUtf8()) continue;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content.toUtf8()) < 0 || !file.commit())
      return QStringLiteral("Couldn't write %1: %2").arg(path, file.errorString());
  }
  return std::nullopt;
}

std::optional<QString> SystemdTimerAgent::registerAgent() {
  if (!QFileInfo(m_engine).isExecutable())
    return QStringLiteral("Couldn't find the engine at %1.").arg(m_engine);
  if (auto failure = writeUnits()) return failure;
  const Outcome o = systemctl({QStringLiteral("enable"), timerName()});
  if (o.exitCode != 0)
    return o.err.isEmpty()
               ? QStringLiteral("systemctl --user enable failed (exit %1).").arg(o.exitCode)
               : o.err;
  // Start it now when a user manager runs; without one it starts at the next login.
  systemctl({QStringLiteral("start"), timerName()});
  return std::nullopt;
}

std::optional<QString> SystemdTimerAgent::unregisterAgent() {
  const Outcome o = systemctl({QStringLiteral("disable"), timerName()});
  if (o.exitCode != 0)
    return o.err.isEmpty()
               ? QStringLiteral("systemctl --user disable failed (exit %1).").arg(o.exitCode)
               : o.err;
  systemctl({QStringLiteral("stop"), timerName()});
  return std::nullopt;
}

}  // namespace vfsapp
