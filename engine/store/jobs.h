// Saved jobs (jobs.json) and their run histories (history/<id>.json, newest first, at most 50).
// Every change goes through the store lock, so the scheduler, terminal commands and the
// application's engine can save jobs and record runs at the same time; reads take no lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "base/timefmt.h"

namespace vfs::store {

// A place: a connection id and a path inside it.
struct JobLocation {
  std::string connection;
  std::string path;
};

struct Schedule {
  int64_t every = 0;  // minutes; only a value above 0 counts
  std::string daily;  // "H:MM" or "HH:MM", local time
  bool enabled = false;
};

// One recorded run.
struct Run {
  SysTime startedAt{};
  SysTime endedAt{};
  std::string trigger;  // "manual" or "schedule"
  bool ok = false;
  std::string error;
  int64_t transfers = 0;
  int64_t deletes = 0;
  int64_t bytes = 0;
  int64_t errors = 0;
};

struct Job {
  std::string id;
  std::string name;
  std::string mode;  // copy, sync or move
  JobLocation source;
  JobLocation destination;
  std::vector<std::string> include;
  std::vector<std::string> exclude;
  bool checksum = false;
  std::optional<Schedule> schedule;
  std::optional<Run> lastRun;
  SysTime createdAt{};
  SysTime updatedAt{};

  // Whether the scheduler should start the job at now (see the rules in jobs.cpp).
  bool due(SysTime now) const;
};

Json toJson(const Schedule& s);
Json toJson(const Run& r);
Json toJson(const Job& j);
void decode(Decoder& d, Schedule& s);
void decode(Decoder& d, Run& r);
void decode(Decoder& d, Job& j);

inline constexpr size_t kHistoryLimit = 50;

// Sorted stably by lower-cased name; a missing file is an empty list. Error: "read jobs: <cause>".
Result<std::vector<Job>> jobs();
// "no job \"<id>\"" when unknown.
Result<Job> getJob(const std::string& id);
// Checks the job, then stores it: a new one (no id) is appended with a fresh id; an existing one
// keeps its stored createdAt and lastRun whatever the request carried.
Result<Job> saveJob(Job job);
// Removes the job and its history.
Status deleteJob(const std::string& id);
// Sets the job's lastRun and puts the run in front of its history.
Status recordRun(const std::string& id, const Run& run);
// Newest first; a missing history is an empty list.
Result<std::vector<Run>> history(const std::string& id);

// "7:30", "07:30", "23:59": one or two digits of hour (0 to 23), a colon, two digits of minute.
bool validDaily(const std::string& text, int* hour = nullptr, int* minute = nullptr);

}  // namespace vfs::store
