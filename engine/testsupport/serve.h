// A running `vantrelfs serve` for tests that talk to it request by request (cancels, events).
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include <nlohmann/json.hpp>

namespace vfs::test {

class ServeSession {
 public:
  // env entries are added to the engine's environment (an empty value removes the variable).
  explicit ServeSession(const std::map<std::string, std::string>& env = {});
  ~ServeSession();  // ends input, waits for the engine (killed when it doesn't end in 10 s)
  ServeSession(const ServeSession&) = delete;
  ServeSession& operator=(const ServeSession&) = delete;

  bool started() const { return m_pid > 0; }
  pid_t pid() const { return m_pid; }
  // Ends input and waits for the engine (killed when it doesn't end in 10 s); its exit status,
  // or 128 plus the signal that ended it.
  int finish();
  // Writes one request line.
  void send(int64_t id, const std::string& method, const nlohmann::ordered_json& params);
  // The reply with that id (events and other replies read meanwhile are kept); nothing on time-out.
  std::optional<nlohmann::ordered_json> reply(int64_t id, std::chrono::milliseconds wait);
  // Sends one request and waits for its reply; on time-out {"error": {"message": "no reply"}}.
  nlohmann::ordered_json request(int64_t id, const std::string& method,
                                 const nlohmann::ordered_json& params,
                                 std::chrono::milliseconds wait = std::chrono::seconds(60));
  // Every line read so far (replies and events), in the order the engine wrote them.
  const std::vector<nlohmann::ordered_json>& lines() const { return m_lines; }
  // The first line read so far or later that matches; nothing on time-out.
  std::optional<nlohmann::ordered_json> waitFor(
      const std::function<bool(const nlohmann::ordered_json&)>& match,
      std::chrono::milliseconds wait);

 private:
  bool readLine(std::chrono::steady_clock::time_point until, std::string& line);

  pid_t m_pid = 0;
  int m_in = -1, m_out = -1;
  std::string m_buf;
  std::map<int64_t, nlohmann::ordered_json> m_replies;
  std::vector<nlohmann::ordered_json> m_lines;
};

// The message of a reply's error; empty for a result.
inline std::string replyError(const nlohmann::ordered_json& reply) {
  return reply.contains("error") ? reply["error"]["message"].get<std::string>() : "";
}

}  // namespace vfs::test
