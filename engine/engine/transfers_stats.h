// Bytes the engine moves itself (resumable downloads and uploads), per stats group. The library
// never sees them, so a transfer's progress is the library's report of its group merged with
// these counts.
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
#include <string>

namespace vfs::engine {

struct Progress;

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
// Adds the group's counts to a progress read from the library (bytes, totals, speed, files in flight).
void merge(const std::string& group, Progress& p);
// Forgets the group.
void drop(const std::string& group);
}  // namespace EngineStats

}  // namespace vfs::engine
