#include "engine/transfers/jobs.h"

#include <chrono>
#include <mutex>
#include <sys/stat.h>
#include <thread>

#include "base/jsonread.h"
#include "base/log.h"
#include "engine/connections/resolve.h"
#include "engine/transfers/stats.h"
#include "library/asyncjob.h"
#include "library/rclone.h"
#include "paths/paths.h"

namespace vfs::engine {

namespace {

using namespace std::chrono_literals;

// The emitter of this process's "job" events (serve's); none elsewhere.
std::mutex emitterMu;
rpc::Emitter jobEmitter;

void emitJob(const std::string& id) {
  rpc::Emitter e;
  {
    std::lock_guard lock(emitterMu);
    e = jobEmitter;
  }
  if (e) e("job", Json(id));
}

// Held from the look for a running run of a job to its queueing, so two requests for the same
// job can't both pass the look.
std::mutex runMu;

struct ModTime {
  bool ok = false;
  struct timespec at {};
};
ModTime modTimeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true, st.st_mtim};
}
bool later(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// Records the outcome of one run and tells serve's listeners.
Status finishRun(const store::Job& job, const std::string& trigger, SysTime started,
                 const Status& st, const std::string& group) {
  auto report =
      library::Rclone::shared().call(Context::background(), "core/stats", {{"group", group}});
  store::Run run;
  run.startedAt = started;
  run.endedAt = std::chrono::system_clock::now();
  run.trigger = trigger;
  Json stats = report ? *report : Json::object();
  run.transfers = progressFromStats(stats).transfers;  // renames count as files moved
  run.deletes = jsonInt(stats, "deletes");
  run.bytes = jsonInt(stats, "bytes");
  run.errors = jsonInt(stats, "errors");
  run.ok = st.ok() && run.errors == 0;
  if (!st.ok()) {
    run.error = st.error().message;
  } else if (auto last = stats.find("lastError"); last != stats.end() && last->is_string()) {
    run.error = library::stripWrapper(last->get<std::string>());
  }
  if (auto rec = store::recordRun(job.id, run); !rec)
    logError("record run of " + job.name + ": " + rec.error().message);
  emitJob(job.id);
  return st;
}

}  // namespace

Result<Json> jobFilter(const Context& ctx, const store::Job& job) {
  return macFilesFilter(ctx, job.destination.connection, job.include, job.exclude);
}

Result<JobEnds> jobEnds(const Context& ctx, const store::Job& job) {
  auto filter = jobFilter(ctx, job);
  if (!filter) return filter.error();
  auto src = dirFs(ctx, job.source.connection, job.source.path);
  if (!src) return src.error().wrap("source");
  auto dst = dirFs(ctx, job.destination.connection, job.destination.path);
  if (!dst) return dst.error().wrap("destination");
  return JobEnds{std::move(*filter), std::move(*src), std::move(*dst)};
}

Status runMode(const Context& ctx, const store::Job& job, const std::string& group) {
  auto ends = jobEnds(ctx, job);
  if (!ends) return ends.error();
  const Json* filter = &ends->filter;
  const Remote* src = &ends->src;
  Json p{{"srcFs", ends->src.fs}, {"dstFs", ends->dst.fs}, {"createEmptySrcDirs", true}};
  std::string method = "sync/copy";
  if (job.mode == "sync") method = "sync/sync";
  if (job.mode == "move") {
    method = "sync/move";
    p["deleteEmptySrcDirs"] = false;
  }
  p["_config"] = Json{{"CheckSum", job.checksum}};
  Status st = library::runJob(ctx, method, withFilter(p, *filter), group);
  if (!st.ok() && !ctx.cancelled() &&
      st.error().message.find("directory not found") != std::string::npos) {
    // A missing source folder: say which end is missing.
    auto probe = library::Rclone::shared().call(
        ctx, "operations/list", {{"fs", src->fs}, {"remote", ""}, {"opt", {{"dirsOnly", true}}}});
    if (!probe) return err("source: " + library::stripWrapper(probe.error().message));
  }
  return st;
}

std::pair<std::optional<Transfer>, Status> runJob(Manager& m, const std::string& trigger,
                                                  const store::Job& job, const Context* request) {
  std::lock_guard lock(runMu);
  for (const auto& t : m.list())
    if (t.jobId == job.id && (t.state == "queued" || t.state == "running"))
      return {t, err(job.name + " is already running")};
  Transfer t;
  t.kind = job.mode;
  t.label = job.name;
  t.jobId = job.id;
  t.source = job.source.connection;
  t.destination = Location{job.destination.connection, job.destination.path};
  t.run = [job, trigger](const Context& ctx, const std::string& group) -> Status {
    SysTime started = std::chrono::system_clock::now();
    Status st = runMode(ctx, job, group);
    if (!st.ok() && ctx.cancelled()) st = cancelledError();
    return finishRun(job, trigger, started, st, group);
  };
  return {m.add(std::move(t), request), Status::success()};
}

void startJobEvents(rpc::Emitter emitter) {
  {
    std::lock_guard lock(emitterMu);
    jobEmitter = emitter;
  }
  // The first look is taken now, before any request is read: a change made after it, however
  // soon, is one the application hasn't loaded yet. No file counts as a look too (the time before
  // any), so a file another process creates is a change as well.
  ModTime first = modTimeOf(paths::jobs());
  std::thread([emitter, first] {
    struct timespec seen = first.ok ? first.at : timespec{};
    for (;;) {
      std::this_thread::sleep_for(3s);
      ModTime now = modTimeOf(paths::jobs());
      if (!now.ok) continue;
      if (later(now.at, seen)) emitter("jobs", std::nullopt);
      seen = now.at;
    }
  }).detach();
}

}  // namespace vfs::engine
