// Helpers of the application core's tests: a pinned environment, scoped environment variables,
// the scripted fake engine and the real engine in a throw-away data folder.
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>
#include <optional>

#include "Client/Codec.h"
#include "Client/Engine.h"
#include "Client/Reply.h"
#include "Platform/LoginAgentService.h"

namespace vfsapp::test {

// Pins the locale to en_US and gives this test process its own throw-away XDG folders (so its
// preferences are its own): call first in initTestCase.
void pinEnvironment();

// Sets environment variables for its lifetime and restores them after.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv();
  void set(const char* name, const QString& value);
  void unset(const char* name);

 private:
  void remember(const char* name);
  std::map<QByteArray, std::optional<QByteArray>> m_saved;
};

// The scripted stand-in of the engine (fakeengine.cpp has the scenario format). While it
// exists, VANTRELFS_BIN names the fake.
class FakeEngine {
 public:
  explicit FakeEngine(const Json& scenario);
  explicit FakeEngine(Json::initializer_list_t scenario) : FakeEngine(Json(scenario)) {}
  ~FakeEngine();
  // Every request line the fake read (over all its runs), in order.
  QList<Json> requests() const;
  QList<Json> requests(const QString& method) const;
  // The fake ended by itself because its input ended (it wasn't killed).
  bool endedByInput() const;

 private:
  QTemporaryDir m_dir;
  ScopedEnv m_env;
};

// The real `vantrelfs` in a throw-away data folder, without the keyring, with an rclone.conf
// that holds one local-disk remote "disk" (an alias of diskFolder()). While it exists,
// VANTRELFS_BIN names it.
class RealEngine {
 public:
  RealEngine();
  QString root() const { return m_dir.filePath(QStringLiteral("root")); }
  QString diskFolder() const { return m_dir.filePath(QStringLiteral("disk")); }

 private:
  QTemporaryDir m_dir;
  ScopedEnv m_env;
};

// Collects the reply of one callback-style call.
template <class T>
class Capture {
 public:
  std::function<void(Reply<T>)> sink() {
    return [this](Reply<T> r) { m_reply.emplace(std::move(r)); };
  }
  // Waits (up to a generous limit, not a time assertion) for the reply.
  bool wait(int limitMs = 30000) {
    return QTest::qWaitFor([this] { return m_reply.has_value(); }, limitMs);
  }
  bool arrived() const { return m_reply.has_value(); }
  const Reply<T>& reply() const { return *m_reply; }

 private:
  std::optional<Reply<T>> m_reply;
};

// Whether the real engine answers `method` already (other methods say "… is not available yet
// in this build"): real-engine tests check the full behaviour once it does.
bool realEngineAnswers(const QString& method);

// A login-agent service that records its calls and answers each at once.
class ScriptedLoginAgent : public LoginAgentService {
 public:
  Status state = Status::NotRegistered;
  Status afterRegister = Status::Enabled;
  std::optional<QString> failure;
  QStringList calls;

  void status(std::function<void(Status)> done) override { done(state); }
  void registerAgent(Done done) override;
  void unregisterAgent(Done done) override;
};

// A transfer record as the engine writes it.
Json transferJson(const QString& id, const QString& state,
                  const QString& kind = QStringLiteral("copy"),
                  const Json& destination = {{"connection", "disk"}, {"path", "/in/"}});
// An event line.
Json eventLine(const char* name, const Json& data);

// Runs an asynchronous operation that takes a completion callback and waits for it.
bool runToEnd(const std::function<void(std::function<void()>)>& operation, int limitMs = 30000);

// A second account on this machine, for tests of what another user can reach: the system
// account "vantrelfs-peer" (no home, no login shell), made with useradd when missing. Only root
// can run a program as it; for anyone else, or when it can't be made, empty and `why` says why.
struct Account {
  uint uid = 0;
  uint gid = 0;
};
std::optional<Account> otherAccount(QString* why);
// The command line that runs `program` with `arguments` as `account` (setpriv, no groups).
QStringList runAs(const Account& account, const QString& program, const QStringList& arguments);

}  // namespace vfsapp::test
