/*
 * Runs cp and mv from their arguments to the final message, and waits for a transfer while showing
 * its progress. copyCommand resolves the locations, starts the transfer on its own Manager and
 * hands the id to waitTransfer. There the calling thread blocks in the Manager while a second
 * thread redraws the line.
 */
#include "cli/transfercmd.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "base/textout.h"
#include "cli/interrupt.h"
#include "cli/location.h"

namespace vfs::cli {

std::pair<engine::Transfer, Status> waitTransfer(const Context& ctx, engine::Manager& m,
                                                 const std::string& id, bool json) {
  bool line = !json && ::isatty(STDERR_FILENO);
  std::mutex mu;
  std::condition_variable cv;
  bool stop = false;
  std::thread printer;
  if (line) {
    // The thread uses this function's locals by reference, so it must be joined before the return.
    printer = std::thread([&] {
      std::unique_lock lock(mu);
      for (;;) {
        // Waiting comes first, so a transfer that ends within 500 ms draws no line; a stop wakes
        // the thread at once.
        if (cv.wait_for(lock, std::chrono::milliseconds(500), [&] { return stop; })) return;
        for (const auto& t : m.list()) {
          if (t.id != id || t.state != "running") continue;
          const auto& p = t.progress;
          // The trailing spaces cover what a slightly longer previous line left behind.
          std::fprintf(
              stderr, "\r%s / %s  %s/s  %lld/%lld files   ", humanBytes(p.bytes).c_str(),
              humanBytes(p.totalBytes).c_str(), humanBytes(static_cast<int64_t>(p.speed)).c_str(),
              static_cast<long long>(p.transfers), static_cast<long long>(p.totalTransfers));
          std::fflush(stderr);
        }
      }
    });
  }
  auto result = m.wait(ctx, id);
  if (line) {
    {
      // Setting stop under the lock keeps the wake-up from falling between the printer's test and
      // its sleep.
      std::lock_guard lock(mu);
      stop = true;
    }
    cv.notify_all();
    // Joined before the erase, or a late redraw could bring the line back.
    printer.join();
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
  }
  return result;
}

Status copyCommand(const std::string& kind, const std::vector<std::string>& locations, bool json) {
  if (locations.size() < 2) return err("nothing to " + kind);
  auto dst = parseLocation(locations.back());
  if (!dst) return dst.error();
  std::string source;
  std::vector<std::string> paths;
  for (size_t i = 0; i + 1 < locations.size(); i++) {
    auto src = parseLocation(locations[i]);
    if (!src) return src.error();
    // Connections are compared after parsing, so a saved connection's name and its id may be
    // mixed. The first item has nothing to compare with.
    if (i > 0 && src->connection != source) return err("sources must all be on one connection");
    source = src->connection;
    paths.push_back(src->path);
  }
  auto m = engine::Manager::create();
  auto t = m->copy(kind, source, paths, dst->connection, dst->path);
  if (!t) return t.error();
  InterruptContext interrupt;
  auto [last, st] = waitTransfer(interrupt.ctx(), *m, t->id, json);
  if (!st) {
    // Interrupted: the transfer was cancelled; its multipart uploads are aborted before exit.
    m->settle(std::chrono::steady_clock::now() + engine::Manager::kSettleTime);
    return st;
  }
  if (json) return emit(engine::toJson(last));
  if (last.state != "done") return err(last.state + ": " + last.error);
  std::printf("%s %lld files, %s\n", kind == "move" ? "moved" : "copied",
              static_cast<long long>(last.progress.transfers),
              humanBytes(last.progress.bytes).c_str());
  return Status::success();
}

}  // namespace vfs::cli
