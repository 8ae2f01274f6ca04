// The plan of a job: what a run would add, update and delete.
//
//   auto plan = planJob(ctx, job);                      // adds, updates, deletes, bytes
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"
#include "base/timefmt.h"
#include "store/jobs.h"

namespace vfs::engine {

struct Change {
  std::string action;  // add, update, delete, error
  std::string path;    // relative to the source folder (deletes: to the destination folder)
  int64_t size = -1;
  std::string error;
};

struct Plan {
  static constexpr size_t kMaxChanges = 5000;
  std::vector<Change> changes;
  bool truncated = false;
  int64_t adds = 0;
  int64_t updates = 0;
  int64_t deletes = 0;
  int64_t errors = 0;
  int64_t bytes = 0;

  // Counts a change and lists it while fewer than kMaxChanges are listed.
  void record(Change c);
};
Json toJson(const Change& c);
Json toJson(const Plan& p);

// One file as a listing reports it.
struct FileState {
  int64_t size = -1;
  SysTime modTime{};
  bool hasModTime = false;
  std::string hash;  // of the compared hash type; empty when unknown
};
// The library's rule for whether a file needs transferring (sizes; with checksum a common hash;
// else modification times within the window, and equal hashes when they differ).
// modTimeSupported: the destination keeps modification times; hashType: the common hash, or "".
bool needsTransfer(const FileState& src, const FileState& dst, bool checksum, bool modTimeSupported,
                   std::chrono::nanoseconds window, bool hashKnown);

// What a run of the job would change, found from two filtered listings. A source that can't be
// listed fails with "source: <reason>".
Result<Plan> planJob(const Context& ctx, const store::Job& job);

}  // namespace vfs::engine
