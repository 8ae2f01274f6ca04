// Transfer statistics: the progress of a transfer as the library reports its stats group, and
// the bytes the engine moves itself (resumable downloads and uploads) per group. The library
// never sees those, so a transfer's progress is the library's report merged with these counts.
//
//   auto f = EngineStats::begin(group, "big.iso", size);
//   f->add(offset, false);   // already there: counted, but not in the speed
//   f->add(n);               // moved now
//   EngineStats::end(group, f, ok);
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace vfs::engine {

// One file in flight.
struct Current {
  std::string name;
  int64_t size = 0;
  int64_t bytes = 0;
  int64_t percentage = 0;
  double speed = 0;
};

struct Progress {
  int64_t bytes = 0;
  int64_t totalBytes = 0;
  double speed = 0;
  std::optional<double> eta;
  int64_t transfers = 0;
  int64_t totalTransfers = 0;
  int64_t deletes = 0;
  int64_t checks = 0;
  int64_t errors = 0;
  std::vector<Current> current;  // sorted by name
};
Json toJson(const Progress& p);
// The library's stats report of a group as a Progress.
Progress progressFromStats(const Json& stats);

struct Flight {
  std::string name;
  int64_t size = 0;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::atomic<int64_t> bytes{0};  // counted for this file, including what was there before
  std::atomic<int64_t> moved{0};  // moved by this run

  void add(int64_t n, bool movedNow = true) {
    bytes.fetch_add(n, std::memory_order_relaxed);
    if (movedNow) moved.fetch_add(n, std::memory_order_relaxed);
  }
};

namespace EngineStats {
// Registers one file in flight in the group (its size joins the totals).
std::shared_ptr<Flight> begin(const std::string& group, const std::string& name, int64_t size);
// Closes a file's entry: a success counts one transfer, a failure one error; an entry that
// isn't counted (its run was stopped) only keeps its bytes.
void end(const std::string& group, const std::shared_ptr<Flight>& f, bool ok, bool counted = true);
// Adds the group's counts to a progress read from the library (bytes, totals, speed, files in
// flight).
void merge(const std::string& group, Progress& p);
// Forgets the group.
void drop(const std::string& group);
}  // namespace EngineStats

}  // namespace vfs::engine
