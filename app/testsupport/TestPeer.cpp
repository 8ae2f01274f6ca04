/*
 * Runs the testpeer program as a child and talks to it in lines of JSON. The constructor blocks
 * until the first line, which says how the start went; after that each command writes one line and
 * blocks for one answer. An error from the start stays in m_error and makes command return it
 * without writing to the process.
 */
#include "testsupport/TestPeer.h"

#include <signal.h>

#include <QDeadlineTimer>

namespace vfsapp::test {

namespace {
// Generous limits for a loaded machine; they bound a hang, they don't time anything.
constexpr int kStartLimitMs = 120000;
constexpr int kCommandLimitMs = 60000;
}  // namespace

TestPeer::TestPeer(const QString& kind, const QStringList& options) {
  // The child's stderr goes to the test's own output, so only stdout is read for answers.
  m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  m_process.start(QStringLiteral(TESTPEER_BIN), QStringList{kind} + options);
  if (!m_process.waitForStarted(kStartLimitMs)) {
    m_error = QStringLiteral("testpeer didn't start: %1").arg(m_process.errorString());
    return;
  }
  std::optional<Json> ready = readLine(kStartLimitMs);
  // An early exit, a timeout and a line that isn't JSON all end here.
  if (!ready || !ready->is_object()) {
    m_error = QStringLiteral("testpeer said nothing");
    return;
  }
  m_info = *ready;
  if (auto skip = m_info.find("skip"); skip != m_info.end()) {
    m_skipped = true;
    m_error = codec::toQString(skip->get<std::string>());
  } else if (auto fault = m_info.find("error"); fault != m_info.end()) {
    m_error = codec::toQString(fault->get<std::string>());
  }
}

TestPeer::~TestPeer() {
  // Without a running child processId() is 0, and kill(0, …) would signal the test's own process
  // group.
  if (m_process.state() == QProcess::NotRunning) return;
  ::kill(pid_t(m_process.processId()), SIGTERM);
  m_process.waitForFinished(kCommandLimitMs);
}

QString TestPeer::value(const char* key) const {
  auto it = m_info.find(key);
  if (it == m_info.end()) return {};
  if (it->is_string()) return codec::toQString(it->get<std::string>());
  if (it->is_number_integer()) return QString::number(it->get<qint64>());
  return {};
}

std::optional<Json> TestPeer::readLine(int limitMs) {
  QDeadlineTimer limit(limitMs);
  while (!m_process.canReadLine()) {
    if (m_process.state() == QProcess::NotRunning || limit.hasExpired()) return std::nullopt;
    // Waiting in slices of a second lets the loop notice a dead child or the passed limit.
    m_process.waitForReadyRead(1000);
  }
  const QByteArray line = m_process.readLine();
  // The last argument turns exceptions off; bad input gives a discarded value.
  Json parsed = Json::parse(line.toStdString(), nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

Json TestPeer::command(const Json& command) {
  if (!m_error.isEmpty()) return Json{{"error", m_error.toStdString()}};
  // dump() without indentation writes no line breaks, so the newline marks the end of the command.
  m_process.write(QByteArray::fromStdString(command.dump() + "\n"));
  m_process.waitForBytesWritten(kCommandLimitMs);
  std::optional<Json> answer = readLine(kCommandLimitMs);
  if (!answer) return Json{{"error", "testpeer didn't answer"}};
  // {"result": 5} returns 5; an answer without "result" is returned whole, which keeps its "error"
  // member.
  if (auto result = answer->find("result"); result != answer->end()) return *result;
  return *answer;
}

}  // namespace vfsapp::test
