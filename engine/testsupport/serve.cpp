/*
 * Runs the engine as a child process and talks to it in JSON, one value per line, over two pipes.
 * The constructor wires the pipes to the child's standard input and output, send() writes
 * requests, and readLine() cuts the output into lines. reply() and waitFor() both pull from
 * readLine() and record what they read in m_lines and m_replies, so a line that one of them passes
 * over can still be found by the other. Closing the input pipe in finish() is the signal for the
 * engine to end.
 */
#include "testsupport/serve.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vfs::test {

ServeSession::ServeSession(const std::map<std::string, std::string>& env) {
  int in[2], out[2];
  // Close-on-exec keeps the child from inheriting the test's own ends; a copy of in[1] in the
  // child would keep its input from ever ending.
  if (::pipe2(in, O_CLOEXEC) != 0) return;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]), ::close(in[1]);
    return;
  }
  std::vector<std::string> envs;
  for (char** e = environ; *e; e++) {
    std::string kv = *e;
    // An inherited variable that env names is dropped here and added back below only with a
    // non-empty value, so {"A", ""} removes A.
    if (!env.count(kv.substr(0, kv.find('=')))) envs.push_back(kv);
  }
  for (const auto& [k, v] : env)
    if (!v.empty()) envs.push_back(k + "=" + v);
  std::vector<char*> envp;
  // envp points into the strings of envs, which must not grow or change from here until the spawn.
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string bin = VANTRELFS_BIN, arg = "serve";
  char* argv[] = {bin.data(), arg.data(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  pid_t pid = 0;
  if (::posix_spawn(&pid, bin.c_str(), &fa, nullptr, argv, envp.data()) == 0) m_pid = pid;
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  ::close(out[1]);
  m_in = in[1];
  m_out = out[0];
}

ServeSession::~ServeSession() {
  finish();
  if (m_out >= 0) ::close(m_out);
}

int ServeSession::finish() {
  if (m_in >= 0) {
    ::close(m_in);
    // The destructor calls finish() again; -1 keeps it from closing a descriptor number that may
    // be in use elsewhere by then.
    m_in = -1;
  }
  int st = 0;
  if (m_pid > 0) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::waitpid(m_pid, &st, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &st, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_pid = 0;
  }
  // SIGKILL (9) gives 137. With no child left to wait for, st stays 0 and so does the result.
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

void ServeSession::send(int64_t id, const std::string& method,
                        const nlohmann::ordered_json& params) {
  nlohmann::ordered_json req = {{"id", id}, {"method", method}, {"params", params}};
  std::string line = req.dump() + "\n";
  // A pipe may take only part of the line, so the rest is sent from off onwards.
  for (size_t off = 0; off < line.size();) {
    ssize_t w = ::write(m_in, line.data() + off, line.size() - off);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    off += static_cast<size_t>(w);
  }
}

bool ServeSession::readLine(std::chrono::steady_clock::time_point until, std::string& line) {
  for (;;) {
    // The buffer comes before the clock: a line already received is returned even past the
    // deadline.
    size_t nl = m_buf.find('\n');
    if (nl != std::string::npos) {
      line = m_buf.substr(0, nl);
      m_buf.erase(0, nl + 1);
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{m_out, POLLIN, 0};
    // A time-out or an interrupted poll goes back to the top, where the deadline decides.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char b[65536];
    ssize_t n = ::read(m_out, b, sizeof b);
    if (n <= 0) return false;
    m_buf.append(b, static_cast<size_t>(n));
  }
}

std::optional<nlohmann::ordered_json> ServeSession::reply(int64_t id,
                                                          std::chrono::milliseconds wait) {
  auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // Replies stay stored, so an id used twice would get its first reply again at once.
    if (auto it = m_replies.find(id); it != m_replies.end()) return it->second;
    std::string line;
    if (!readLine(until, line)) return std::nullopt;
    // Without exceptions, a malformed line becomes a discarded value: kept in m_lines, but never
    // taken for a reply.
    auto j = nlohmann::ordered_json::parse(line, nullptr, false);
    m_lines.push_back(j);
    if (j.is_object() && j.contains("id") && j["id"].is_number_integer())
      m_replies[j["id"].get<int64_t>()] = j;
  }
}

nlohmann::ordered_json ServeSession::request(int64_t id, const std::string& method,
                                             const nlohmann::ordered_json& params,
                                             std::chrono::milliseconds wait) {
  send(id, method, params);
  auto r = reply(id, wait);
  return r ? *r : nlohmann::ordered_json{{"error", {{"message", "no reply"}}}};
}

std::optional<nlohmann::ordered_json> ServeSession::waitFor(
    const std::function<bool(const nlohmann::ordered_json&)>& match,
    std::chrono::milliseconds wait) {
  auto until = std::chrono::steady_clock::now() + wait;
  for (const auto& j : m_lines)
    if (match(j)) return j;
  for (;;) {
    std::string line;
    if (!readLine(until, line)) return std::nullopt;
    auto j = nlohmann::ordered_json::parse(line, nullptr, false);
    m_lines.push_back(j);
    // Stored here too, so that a later reply() finds an answer that arrived during this wait.
    if (j.is_object() && j.contains("id") && j["id"].is_number_integer())
      m_replies[j["id"].get<int64_t>()] = j;
    if (match(j)) return j;
  }
}

}  // namespace vfs::test
