/*
 * Gives tests a controlled surrounding: a private environment, a fake or real engine chosen
 * through environment variables, sample JSON records, and a second system account. The engine
 * helpers write their files into a temporary folder and then set the variables, which a child
 * process inherits when it starts, so they must exist before the engine client is started. The
 * fake reports back through files in that folder, which the query methods read.
 */
#include "testsupport/TestSupport.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <pwd.h>
#include <unistd.h>

namespace vfsapp::test {

// The static folder lives until the process exits, so the paths put into the environment stay
// valid for all its tests.
void pinEnvironment() {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // Preferences, data and cache folders of this test process alone (tests run in parallel),
  // set before anything reads them.
  static QTemporaryDir home;
  for (const char* name :
       {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
    const QString dir = home.filePath(QString::fromLatin1(name));
    QDir().mkpath(dir);
    // The XDG rules require the runtime folder to be accessible by its owner alone; the other
    // three get the same mode.
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv(name, QFile::encodeName(dir));
  }
}

// An empty optional means the variable didn't exist, so it is removed again rather than left set
// to an empty string.
ScopedEnv::~ScopedEnv() {
  for (const auto& [name, value] : m_saved) {
    if (value)
      qputenv(name.constData(), *value);
    else
      qunsetenv(name.constData());
  }
}

void ScopedEnv::remember(const char* name) {
  // Only the value from before the first change counts. If a variable was "a" and is set to "b"
  // and then "c", the second call returns here and the destructor restores "a".
  if (m_saved.count(name)) return;
  m_saved[name] =
      qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
}

void ScopedEnv::set(const char* name, const QString& value) {
  remember(name);
  qputenv(name, value.toUtf8());
}

void ScopedEnv::unset(const char* name) {
  remember(name);
  qunsetenv(name);
}

FakeEngine::FakeEngine(const Json& scenario) {
  const QString path = m_dir.filePath(QStringLiteral("scenario.json"));
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(QByteArray::fromStdString(scenario.dump(2)));
  m_env.set("VANTRELFS_BIN", QStringLiteral(FAKE_ENGINE_BIN));
  m_env.set("FAKE_ENGINE_SCENARIO", path);
  m_env.set("FAKE_ENGINE_LOG", m_dir.filePath(QStringLiteral("requests.log")));
  m_env.set("FAKE_ENGINE_DONE", m_dir.filePath(QStringLiteral("done")));
  m_env.set("FAKE_ENGINE_PIDS", m_dir.filePath(QStringLiteral("pids")));
}

// The wait is bounded at ten seconds, after which the folder goes anyway. Without a pids file the
// list is empty and the wait ends at once.
FakeEngine::~FakeEngine() {
  // Let every fake that was started end (a closed input ends it) before its folder goes.
  QFile file(m_dir.filePath(QStringLiteral("pids")));
  QList<QByteArray> pids;
  if (file.open(QIODevice::ReadOnly)) pids = file.readAll().split('\n');
  // The program name in /proc stat stands in parentheses and may itself hold some, so the last one
  // is looked for; the state letter comes two characters later. In "123 (fake) S 1" the
  // parenthesis is at 9 and the state at 11. A zombie (Z) has ended and merely awaits its parent,
  // so it doesn't count as running.
  auto running = [](const QByteArray& pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
    if (pid.isEmpty() || !stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    const qsizetype paren = text.lastIndexOf(')');
    return paren >= 0 && text.mid(paren + 2, 1) != "Z";
  };
  (void)QTest::qWaitFor([&] { return std::none_of(pids.begin(), pids.end(), running); }, 10000);
}

// The file stays once written, so after several starts true means that at least one of them ended
// this way.
bool FakeEngine::endedByInput() const {
  return QFile::exists(m_dir.filePath(QStringLiteral("done")));
}

// Reads the log afresh on each call, so later calls see later requests. A line that isn't valid
// JSON becomes a discarded value instead of throwing, which keeps positions in step with the log's
// non-empty lines.
QList<Json> FakeEngine::requests() const {
  QList<Json> out;
  QFile file(m_dir.filePath(QStringLiteral("requests.log")));
  if (!file.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray& line : file.readAll().split('\n'))
    if (!line.isEmpty()) out.append(Json::parse(line.toStdString(), nullptr, false));
  return out;
}

QList<Json> FakeEngine::requests(const QString& method) const {
  QList<Json> out;
  for (const Json& r : requests())
    if (r.value("method", std::string()) == method.toStdString()) out.append(r);
  return out;
}

// The folder behind the "disk" remote is made before the configuration that points to it.
RealEngine::RealEngine() {
  QDir(m_dir.path()).mkpath(QStringLiteral("root"));
  QDir(m_dir.path()).mkpath(QStringLiteral("disk"));
  const QString conf = m_dir.filePath(QStringLiteral("rclone.conf"));
  QFile file(conf);
  // A local-disk remote rooted in a scratch folder.
  if (file.open(QIODevice::WriteOnly))
    file.write("[disk]\ntype = alias\nremote = " + QFile::encodeName(diskFolder()) + "\n\n");
  m_env.set("VANTRELFS_BIN", QStringLiteral(VANTRELFS_ENGINE_BIN));
  m_env.set("VANTRELFS_ROOT", root());
  m_env.set("VANTRELFS_CACHE", m_dir.filePath(QStringLiteral("cache")));
  m_env.set("VANTRELFS_RCLONE_CONFIG", conf);
  m_env.set("VANTRELFS_NO_KEYCHAIN", QStringLiteral("1"));
}

// Runs the engine once with `call` in a scratch root and judges by its error text alone. No
// parameters are passed, so a complaint about missing ones still counts as an answer.
bool realEngineAnswers(const QString& method) {
  QTemporaryDir root;
  QProcess call;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VANTRELFS_ROOT"), root.path());
  env.insert(QStringLiteral("VANTRELFS_NO_KEYCHAIN"), QStringLiteral("1"));
  call.setProcessEnvironment(env);
  call.start(QStringLiteral(VANTRELFS_ENGINE_BIN), {QStringLiteral("call"), method});
  call.waitForFinished(60000);
  return !call.readAllStandardError().contains("is not available yet in this build");
}

// `done` runs before this returns, with the state already updated. When `failure` is set the state
// stays as it was, but the call is still recorded.
void ScriptedLoginAgent::registerAgent(Done done) {
  calls << QStringLiteral("register");
  if (!failure) state = afterRegister;
  done(failure);
}

void ScriptedLoginAgent::unregisterAgent(Done done) {
  calls << QStringLiteral("unregister");
  if (!failure) state = Status::NotRegistered;
  done(failure);
}

// Only the id, state, kind and destination vary; progress reads 0 of 10 bytes whatever the state.
Json transferJson(const QString& id, const QString& state, const QString& kind,
                  const Json& destination) {
  return {{"id", id.toStdString()},
          {"kind", kind.toStdString()},
          {"label", "report.pdf"},
          {"source", "cloud"},
          {"destination", destination},
          {"state", state.toStdString()},
          {"createdAt", "2024-03-07T14:05:09.5+01:00"},
          {"progress",
           {{"bytes", 0},
            {"totalBytes", 10},
            {"speed", 0},
            {"eta", nullptr},
            {"transfers", 0},
            {"totalTransfers", 1},
            {"deletes", 0},
            {"checks", 0},
            {"errors", 0}}}};
}

Json eventLine(const char* name, const Json& data) { return {{"event", name}, {"data", data}}; }

// The flag is shared with the callback because an operation may complete after the time limit,
// when this function has already returned. An operation that completes at once also works, since
// the flag is then set before the wait begins. False means the limit passed.
bool runToEnd(const std::function<void(std::function<void()>)>& operation, int limitMs) {
  auto done = std::make_shared<bool>(false);
  operation([done] { *done = true; });
  return QTest::qWaitFor([done] { return *done; }, limitMs);
}

// The account is left in place for later runs, which find it in the first lookup and skip useradd.
std::optional<Account> otherAccount(QString* why) {
  if (::geteuid() != 0) {
    *why = QStringLiteral("another account needs root to run a program as it");
    return std::nullopt;
  }
  const char* kName = "vantrelfs-peer";
  auto lookUp = [&]() -> std::optional<Account> {
    // The ids are copied out because getpwnam returns storage that its next call may overwrite.
    if (const passwd* pw = ::getpwnam(kName)) return Account{uint(pw->pw_uid), uint(pw->pw_gid)};
    return std::nullopt;
  };
  if (auto found = lookUp()) return found;
  QProcess add;
  add.start(
      QStringLiteral("useradd"),
      {QStringLiteral("--system"), QStringLiteral("--no-create-home"), QStringLiteral("--shell"),
       QStringLiteral("/usr/sbin/nologin"), QString::fromLatin1(kName)});
  add.waitForFinished(60000);
  // Another test may have made it in the meantime (useradd then fails): look again.
  if (auto made = lookUp()) return made;
  *why = QStringLiteral("useradd failed: ") + QString::fromLocal8Bit(add.readAllStandardError());
  return std::nullopt;
}

// The first element is the program to start, the rest its arguments. Clearing the groups keeps the
// caller's supplementary groups from giving the account extra access, and "--" stops setpriv from
// reading the program's own options as its own.
QStringList runAs(const Account& account, const QString& program, const QStringList& arguments) {
  return QStringList{QStringLiteral("setpriv"),
                     QStringLiteral("--reuid=%1").arg(account.uid),
                     QStringLiteral("--regid=%1").arg(account.gid),
                     QStringLiteral("--clear-groups"),
                     QStringLiteral("--"),
                     program} +
         arguments;
}

}  // namespace vfsapp::test
