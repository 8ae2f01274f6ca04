// The transfer manager: every long-running copy or move of one engine process. It queues
// transfers, runs at most three at once as async jobs of the library child (each in a stats
// group named after the transfer), reads their progress every 500 ms and reports each change as
// a "transfer" event. Callers only ever see snapshots, never the live records.
//
//   auto m = Manager::create(writer.emitter());
//   auto t = m->copy("copy", "local", {"home/me/big.iso"}, "rclone:nas", "backup");
//   auto [last, st] = m->wait(ctx, t->id);
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"
#include "base/timefmt.h"
#include "engine/browse/browse.h"
#include "engine/transfers/stats.h"
#include "rpc/emitter.h"

namespace vfs::engine {

struct ResumeLog;

// Params of "transfers.copy" (also what a saved transfer keeps).
struct CopyRequest {
  std::string kind;  // "copy" or "move"; empty means "copy"
  std::string source;
  std::vector<std::string> paths;
  Location destination;
};
void decode(Decoder& d, CopyRequest& r);
Json toJson(const CopyRequest& r);

// Run of a transfer: its context and the stats group all its library calls go into.
using RunFn = std::function<Status(const Context& ctx, const std::string& group)>;

struct Transfer {
  std::string id;
  std::string kind;
  std::string label;
  std::string jobId;
  std::string source;
  Location destination;
  std::string state;  // queued, running, paused, done, failed, cancelled
  std::string error;
  SysTime createdAt{};
  SysTime startedAt{};
  SysTime endedAt{};
  Progress progress;

  // Private to the manager; cleared in snapshots.
  RunFn run;
  std::optional<Context> runCtx;
  bool pausing = false;
  bool held = false;  // queued, but its request hasn't been answered yet
  std::optional<CopyRequest> request;
  std::shared_ptr<ResumeLog> resume;  // what this process's runs of a copy left behind
};
Json toJson(const Transfer& t);

class Manager : public std::enable_shared_from_this<Manager> {
 public:
  static constexpr int kLimit = 3;

  // A manager with its progress timer running; without an emitter it sends no events.
  static std::shared_ptr<Manager> create(rpc::Emitter emitter = {});

  // request: the request that asks for it, when there is one; with an emitter the transfer
  // starts only once that request has ended (after its reply).
  Result<Transfer> copy(std::string kind, const std::string& source,
                        const std::vector<std::string>& paths, const std::string& dstConnection,
                        const std::string& dstPath, const Context* request = nullptr);
  // Registers a prepared transfer (kind, label, source, destination, run set) and queues it.
  Transfer add(Transfer t, const Context* request = nullptr);
  std::vector<Transfer> list();  // newest first
  Status cancel(const std::string& id);
  Status pause(const std::string& id);
  Status resume(const std::string& id);
  void pauseAll();
  void resumeAll();
  void clear();
  // Waits until the transfer is done, failed, paused or cancelled; when ctx ends first the
  // transfer is cancelled and ctx's error comes back with the last snapshot.
  std::pair<Transfer, Status> wait(const Context& ctx, const std::string& id);
  // Waits until the transfers cancelled so far have stopped and what their runs left behind
  // (partial files, multipart uploads) is discarded; false when the deadline came first.
  // Transfers that still run uncancelled aren't waited for: when the process ends they stop
  // and keep their records, to be resumed.
  bool settle(std::chrono::steady_clock::time_point until);
  // How long an ending process gives cancelled transfers to settle (their aborts included).
  static constexpr std::chrono::seconds kSettleTime{40};
  // Keeps unfinished copies in the file at path from now on, and restores those it holds as
  // paused ("Paused when VantrelFS quit"), without events. Only serve's manager has a file.
  void persist(const std::string& path);

 private:
  Manager() = default;
  void schedule();
  void execute(const std::string& id, Context ctx);
  void tick();
  void emit(const Transfer& snapshot);
  static Transfer snapshot(const Transfer& t);
  static Transfer copyTransfer(const CopyRequest& req, const std::string& label);
  void saveLocked();  // rewrites the file; m_mu held

  std::mutex m_mu;
  std::map<std::string, Transfer> m_byId;
  std::vector<std::string> m_order;
  int m_running = 0;
  int64_t m_seq = 0;
  rpc::Emitter m_emitter;
  std::string m_file;
};

// The label of a copy: the base name of the first path ("/" for the root), plus " and N more".
std::string copyLabel(const std::vector<std::string>& paths);

// The run of a copy or move (every item in turn; failures of single items joined line by line).
// Large single-file copies between this computer and a remote continue where an earlier run
// stopped; log (may be null) gathers their partial files and uploads for a cancel to discard.
Status copyItems(const Context& ctx, const std::string& group, const CopyRequest& req,
                 const std::shared_ptr<ResumeLog>& log = nullptr);

}  // namespace vfs::engine
