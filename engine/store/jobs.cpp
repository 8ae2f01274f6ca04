/*
 * Loads, checks, changes and rewrites the saved jobs and their run histories, and decides when a
 * scheduled job should start. A change runs inside withLock as one read, edit and write of the
 * whole job list, so two writers can't lose each other's work. saveJob validates before it takes
 * the lock, and recordRun updates both the job's lastRun and its history file. Job::due works on
 * that stored lastRun, so a finished run has to be recorded before the schedule moves on.
 */
#include "store/jobs.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <unistd.h>

#include "paths/paths.h"
#include "store/connections.h"
#include "store/files.h"

namespace vfs::store {

namespace {

Error noJob(const std::string& id) { return err("no job " + quote(id)); }

void decodeLocation(Decoder& d, const char* key, JobLocation& l) {
  d.object(key, [&](Decoder& sub) { sub.get("connection", l.connection).get("path", l.path); });
}

Json locationJson(const JobLocation& l) {
  return Json{{"connection", l.connection}, {"path", l.path}};
}

// The file: {"jobs": [...]} in first-saved order.
Status readJobs(std::vector<Job>& jobs) { return readList(paths::jobs(), "jobs", jobs); }

Status writeJobs(const std::vector<Job>& jobs) { return writeList(paths::jobs(), "jobs", jobs); }

// The history file of a job id, or nothing when the id isn't a plain file name.
std::optional<std::string> historyPath(const std::string& id) {
  // The id becomes a file name, so anything that could point outside the history folder gives
  // nothing. A zero byte is refused too, because c_str() users such as unlink would stop reading
  // there.
  if (id.empty() || id == "." || id == ".." || id.find('/') != std::string::npos ||
      id.find('\0') != std::string::npos)
    return std::nullopt;
  return paths::join(paths::history(), id + ".json");
}

Status readHistory(const std::string& path, std::vector<Run>& runs) {
  Json j;
  VFS_TRY(readJSON(path, j));
  // Null means there is nothing stored yet: runs stays empty and the read succeeds.
  if (j.is_null()) return Status::success();
  if (!j.is_array()) return err("history " + path + ": not a list of runs");
  // The file is a bare array, while the Decoder looks values up by key, so the array is wrapped in
  // an object under "runs".
  Json wrapped = Json{{"runs", std::move(j)}};
  Decoder d(wrapped);
  d.array("runs", runs, [](Decoder& sub, Run& r) { decode(sub, r); });
  if (!d.ok()) return err(d.error());
  return Status::success();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool validDaily(const std::string& text, int* hour, int* minute) {
  auto colon = text.find(':');
  // The colon's place fixes the length: "7:30" has it at 1 and needs 4 characters, "07:30" at 2
  // and needs 5. "7:5" is too short, and "007:30" has its colon at 3.
  if (colon == std::string::npos || colon < 1 || colon > 2 || text.size() != colon + 3)
    return false;
  // With digits everywhere but the colon, std::stoi below gets one or two digits and can't throw,
  // and neither number can be negative.
  for (size_t i = 0; i < text.size(); i++)
    if (i != colon && !isDigit(text[i])) return false;
  int h = std::stoi(text.substr(0, colon));
  int m = std::stoi(text.substr(colon + 1));
  if (h > 23 || m > 59) return false;
  // The outputs are written only on success, so a refused text leaves the caller's values alone.
  if (hour) *hour = h;
  if (minute) *minute = m;
  return true;
}

// An interval above 0 takes precedence over a daily time. Both measure from the start of the last
// run, not its end.
bool Job::due(SysTime now) const {
  if (!schedule || !schedule->enabled) return false;
  std::optional<SysTime> last;
  if (lastRun) last = lastRun->startedAt;
  if (schedule->every > 0) {
    if (!last) return true;
    // A last start ahead of now, as after the clock was set back, makes the job wait.
    if (*last > now) return false;
    return now - *last >= std::chrono::minutes(schedule->every);
  }
  int hour = 0, minute = 0;
  // A stored daily text that doesn't parse makes the job not due instead of raising an error.
  if (schedule->daily.empty() || !validDaily(schedule->daily, &hour, &minute)) return false;
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = 0;
  // Lets mktime work out whether daylight saving applies at the scheduled time; the flag copied
  // from now could be wrong on a changeover day.
  local.tm_isdst = -1;
  SysTime moment = std::chrono::system_clock::from_time_t(std::mktime(&local));
  if (now < moment) return false;
  // Due once per day: with 07:30, a last start at 07:00 is due at 07:45, but one at 07:31 waits
  // until tomorrow. A job that has not run yet is due as soon as today's time has passed.
  return !last || *last < moment;
}

Json toJson(const Schedule& s) {
  Json j = Json::object();
  if (s.every != 0) j["every"] = s.every;
  if (!s.daily.empty()) j["daily"] = s.daily;
  j["enabled"] = s.enabled;
  return j;
}

Json toJson(const Run& r) {
  Json j = Json::object();
  j["startedAt"] = formatUTC(r.startedAt);
  j["endedAt"] = formatUTC(r.endedAt);
  j["trigger"] = r.trigger;
  j["ok"] = r.ok;
  if (!r.error.empty()) j["error"] = r.error;
  j["transfers"] = r.transfers;
  j["deletes"] = r.deletes;
  j["bytes"] = r.bytes;
  j["errors"] = r.errors;
  return j;
}

// Empty filters, a false checksum and unset optionals are left out of the object.
Json toJson(const Job& job) {
  Json j = Json::object();
  j["id"] = job.id;
  j["name"] = job.name;
  j["mode"] = job.mode;
  j["source"] = locationJson(job.source);
  j["destination"] = locationJson(job.destination);
  if (!job.include.empty()) j["include"] = job.include;
  if (!job.exclude.empty()) j["exclude"] = job.exclude;
  if (job.checksum) j["checksum"] = true;
  if (job.schedule) j["schedule"] = toJson(*job.schedule);
  if (job.lastRun) j["lastRun"] = toJson(*job.lastRun);
  j["createdAt"] = formatUTC(job.createdAt);
  j["updatedAt"] = formatUTC(job.updatedAt);
  return j;
}

void decode(Decoder& d, Schedule& s) {
  d.get("every", s.every).get("daily", s.daily).get("enabled", s.enabled);
}

void decode(Decoder& d, Run& r) {
  decodeTime(d, "startedAt", r.startedAt);
  decodeTime(d, "endedAt", r.endedAt);
  d.get("trigger", r.trigger).get("ok", r.ok).get("error", r.error);
  d.get("transfers", r.transfers)
      .get("deletes", r.deletes)
      .get("bytes", r.bytes)
      .get("errors", r.errors);
}

void decode(Decoder& d, Job& job) {
  d.get("id", job.id).get("name", job.name).get("mode", job.mode);
  decodeLocation(d, "source", job.source);
  decodeLocation(d, "destination", job.destination);
  d.get("include", job.include).get("exclude", job.exclude).get("checksum", job.checksum);
  // The optional is filled only inside the callback, so a schedule that isn't decoded doesn't turn
  // into a default one.
  d.object("schedule", [&](Decoder& sub) {
    Schedule s;
    decode(sub, s);
    job.schedule = s;
  });
  d.object("lastRun", [&](Decoder& sub) {
    Run r;
    decode(sub, r);
    job.lastRun = r;
  });
  decodeTime(d, "createdAt", job.createdAt);
  decodeTime(d, "updatedAt", job.updatedAt);
}

Result<std::vector<Job>> jobs() {
  std::vector<Job> jobs;
  auto s = readJobs(jobs);
  if (!s) return s.error().wrap("read jobs");
  // Sorts small name and index pairs, so each name is lower-cased once and the jobs themselves
  // move only once, into the result.
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(jobs.size());
  for (size_t i = 0; i < jobs.size(); i++) keys.emplace_back(lowerName(jobs[i].name), i);
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Job> out;
  out.reserve(jobs.size());
  for (const auto& k : keys) out.push_back(std::move(jobs[k.second]));
  return out;
}

Result<Job> getJob(const std::string& id) {
  auto list = jobs();
  if (!list) return list.error();
  for (auto& j : *list)
    if (j.id == id) return std::move(j);
  return noJob(id);
}

Result<Job> saveJob(Job job) {
  if (blankName(job.name)) return err("a job needs a name");
  if (job.mode != "copy" && job.mode != "sync" && job.mode != "move")
    return err("mode must be copy, sync or move");
  if (job.source.connection.empty() || job.destination.connection.empty())
    return err("a job needs a source and a destination");
  if (job.schedule && !job.schedule->daily.empty() && !validDaily(job.schedule->daily))
    return err("daily time must be HH:MM");
  // The lambda works on job by reference, so the id and times it fills in are in the job returned
  // at the end.
  Status s = withLock([&]() -> Status {
    std::vector<Job> jobs;
    VFS_TRY(readJobs(jobs));
    // One clock reading serves both times, so a new job has createdAt equal to updatedAt.
    SysTime now = std::chrono::system_clock::now();
    job.updatedAt = now;
    if (!job.id.empty()) {
      auto it =
          std::find_if(jobs.begin(), jobs.end(), [&](const Job& j) { return j.id == job.id; });
      // An unknown id is refused rather than added as a new job.
      if (it == jobs.end()) return noJob(job.id);
      job.createdAt = it->createdAt;
      job.lastRun = it->lastRun;
      *it = job;
    } else {
      job.id = newID();
      job.createdAt = now;
      job.lastRun.reset();
      jobs.push_back(job);
    }
    return writeJobs(jobs);
  });
  if (!s) return s.error();
  return job;
}

Status deleteJob(const std::string& id) {
  return withLock([&]() -> Status {
    std::vector<Job> jobs;
    VFS_TRY(readJobs(jobs));
    auto before = jobs.size();
    jobs.erase(std::remove_if(jobs.begin(), jobs.end(), [&](const Job& j) { return j.id == id; }),
               jobs.end());
    // An unchanged size means no job had the id, and the return comes before any history is
    // touched.
    if (jobs.size() == before) return noJob(id);
    // The result is ignored because a job that hasn't run has no history file.
    if (auto path = historyPath(id)) ::unlink(path->c_str());
    return writeJobs(jobs);
  });
}

Status recordRun(const std::string& id, const Run& run) {
  return withLock([&]() -> Status {
    std::vector<Job> jobs;
    VFS_TRY(readJobs(jobs));
    auto it = std::find_if(jobs.begin(), jobs.end(), [&](const Job& j) { return j.id == id; });
    if (it == jobs.end()) return noJob(id);
    it->lastRun = run;
    // The job list is written before the history, so if the history write fails, the caller gets
    // an error although lastRun is already stored.
    VFS_TRY(writeJobs(jobs));
    auto path = historyPath(id);
    if (!path) return Status::success();
    std::vector<Run> runs;
    // A damaged history starts afresh rather than blocking every later record.
    if (!readHistory(*path, runs)) runs.clear();
    runs.insert(runs.begin(), run);
    // The new run is in front, so the cut drops the oldest: a 51st run pushes out the first.
    if (runs.size() > kHistoryLimit) runs.resize(kHistoryLimit);
    Json list = Json::array();
    for (const auto& r : runs) list.push_back(toJson(r));
    return writeJSON(*path, list);
  });
}

Result<std::vector<Run>> history(const std::string& id) {
  std::vector<Run> runs;
  auto path = historyPath(id);
  // An id that can't name a file gives an empty list, while a damaged file gives an error.
  if (!path) return runs;
  VFS_TRY(readHistory(*path, runs));
  return runs;
}

}  // namespace vfs::store
