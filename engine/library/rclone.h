// The storage library: one `rclone rcd` child per engine process, driven through its JSON API
// on 127.0.0.1 with credentials made fresh for each start. It starts on first use (a request that
// needs the library; browsing this computer never does), dies with the engine and starts again
// when it died while the engine runs.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"

namespace vfs::library {

struct Launch;

struct Options {
  bool verbose = false;  // log level INFO instead of NOTICE, and the child's log lines on stderr
  bool fastList = true;  // use one recursive listing call where a backend offers it
  std::string rcloneBinary = "rclone";
};

struct Endpoint {
  std::string url;  // http://127.0.0.1:<port>/
  std::string user;
  std::string pass;
  pid_t pid = 0;
};

class Rclone {
 public:
  static Rclone& shared();

  // Settings for the next start of the child (Init calls this before any use).
  void configure(const Options& opts);
  Status ensureStarted();
  // Starts the child now without waiting until it serves, for a caller that is sure to need it:
  // its start then overlaps the caller's own preparations, and the first call waits for it (and
  // reports its failure). Nothing happens while a child runs or is starting.
  void startEarly();
  // Calls one method of the remote-control API ("core/version", "operations/list", …)
  // with a JSON object; the error is the library's own text.
  Result<Json> call(const Context& ctx, const std::string& method,
                    const Json& params = Json::object());
  // The same, answering the reply's JSON text unparsed (for large replies read as a stream).
  Result<std::string> callText(const Context& ctx, const std::string& method, const Json& params);
  // The same, handing a successful reply's text to onData piece by piece as it arrives (a large
  // reply is never held whole); a failed call's error is the library's text.
  Status callStream(const Context& ctx, const std::string& method, const Json& params,
                    const std::function<void(std::string_view)>& onData);
  // The library's version text ("v1.60.1-DEV"), asked once per child; while none runs, the
  // binary's own answer (asked once), without starting a child.
  Result<std::string> version(const Context& ctx);
  // The backends the library knows and their options, as "config/providers" answers them: from
  // the running child, or while none runs from the binary itself, without starting a child.
  Result<Json> providers(const Context& ctx);
  // Address and credentials of the running child (for ranged reads).
  Result<Endpoint> endpoint();
  pid_t pid();
  using RawCall = std::function<Result<Json>(const std::string& method, const Json& params)>;
  using StartHook = std::function<void(const RawCall& raw, pid_t child)>;
  // Run after every start of a child, before any other call reaches it (re-pushes state); told
  // the child's process id, which it needn't ask the child for.
  void onStart(StartHook hook);
  // Switches fast recursive listing in the running child and for later starts.
  Status setFastList(bool on);
  // Ends the child now (tests).
  void stop();

 private:
  Rclone() = default;
  Status startLocked();
  // Forks the child and its watcher; the launch is then pending until awaitLocked.
  Status launchLocked();
  Status awaitLocked();
  bool aliveLocked();
  void childExited(pid_t pid);

  std::mutex m_mu;
  Options m_opts;
  pid_t m_pid = 0;
  Endpoint m_ep;
  std::shared_ptr<Launch> m_launch;  // a child forked, not yet known to serve
  Endpoint m_launchEp;               // its credentials
  std::string m_version;
  std::string m_binaryVersion;  // `rclone version` of the configured binary
  std::vector<StartHook> m_hooks;
};

// The library's error texts come wrapped ("error in ListJSON: …"): strip the wrapper.
std::string stripWrapper(const std::string& message);

}  // namespace vfs::library
