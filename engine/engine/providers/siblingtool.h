// Runs a sibling application's command-line tool: arguments as a list (never through a shell),
// optional standard input, both outputs collected, its process group killed when the context is
// cancelled or the time limit passes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <sys/types.h>
#include <vector>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"

namespace vfs::engine {

struct ToolRun {
  std::string out, err;
  int exitStatus = -1;  // -1 when a signal ended the tool
  // Empty when the tool exited with status 0; else "exit status <n>" or "signal: <name>".
  std::string failure;
  bool ok() const { return failure.empty(); }
};

// Errors: the tool can't be started ("<path>: <reason>"), the time limit ("<path> gave no answer
// within <n> seconds"), or the cancellation. A limit of zero means none.
Result<ToolRun> runTool(const Context& ctx, const std::string& path,
                        const std::vector<std::string>& args, const std::string& input = "",
                        std::chrono::milliseconds limit = std::chrono::milliseconds(0));

// Starts path with args (no shell, no PATH search) in a process group of its own, its standard
// input, output and error on the given descriptors, SIGPIPE and SIGINT at their defaults and no
// signal blocked. Answers posix_spawn's error number (0 when started) and sets pid.
int spawnInGroup(pid_t& pid, const std::string& path, const std::vector<std::string>& args,
                 int inFd, int outFd, int errFd);

// The first of the paths that exists, is no folder and has an execute bit; else `name` found on
// PATH; else "".
std::string findTool(const std::vector<std::string>& candidates, const std::string& name);

// The records a tool printed as JSON: the array itself, or the array under `key` of an object;
// only its objects, in order. Empty when the text is no such list.
std::vector<Json> toolRecords(const std::string& text, const char* key);

// What a sibling's listing command last answered, reused for ten seconds. The lock is held while
// the tool runs, so one run serves every caller; no tool, a failed run or an 8 s time-out give an
// empty list.
template <class T>
class ToolListing {
 public:
  ToolListing(std::function<std::string()> tool, std::vector<std::string> args,
              std::vector<T> (*parse)(const std::string&))
      : m_tool(std::move(tool)), m_args(std::move(args)), m_parse(parse) {}

  std::vector<T> get(const Context& ctx) {
    std::lock_guard<std::mutex> lk(m_mu);
    auto now = std::chrono::steady_clock::now();
    if (m_ever && now - m_fetched < std::chrono::seconds(10)) return m_cached;
    m_ever = true;
    m_fetched = now;
    m_cached.clear();
    std::string tool = m_tool();
    if (tool.empty()) return m_cached;
    auto run = runTool(ctx, tool, m_args, "", std::chrono::seconds(8));
    if (!run || !run->ok()) return m_cached;
    m_cached = m_parse(run->out);
    return m_cached;
  }

  // The next get runs the tool again.
  void forget() {
    std::lock_guard<std::mutex> lk(m_mu);
    m_ever = false;
  }

 private:
  std::function<std::string()> m_tool;
  std::vector<std::string> m_args;
  std::vector<T> (*m_parse)(const std::string&);
  std::mutex m_mu;
  std::chrono::steady_clock::time_point m_fetched;
  bool m_ever = false;
  std::vector<T> m_cached;
};

// A context of its own, independent of any request, cancelled once the limit has passed.
class TimedContext {
 public:
  explicit TimedContext(std::chrono::milliseconds limit);
  ~TimedContext();
  TimedContext(const TimedContext&) = delete;
  TimedContext& operator=(const TimedContext&) = delete;
  const Context& ctx() const { return m_ctx; }
  // Whether the limit passed (the context was cancelled by it).
  bool expired() const;

 private:
  Context m_ctx;
  mutable std::mutex m_mu;
  std::condition_variable m_cv;
  bool m_done = false, m_expired = false;
  std::thread m_timer;
};

}  // namespace vfs::engine
