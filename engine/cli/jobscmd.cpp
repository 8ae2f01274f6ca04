/*
 * Lists, plans and runs stored jobs for the terminal. The plan and the manual run begin with
 * findJob, while the scheduler walks the whole list and picks what is due. Runs are started
 * through a Manager made for the one command, then waited on under an InterruptContext, whose
 * context ends at the first Ctrl-C.
 */
#include "cli/jobscmd.h"

#include <cstdio>
#include <vector>

#include "base/strings.h"
#include "base/textout.h"
#include "cli/interrupt.h"
#include "cli/transfercmd.h"
#include "engine/transfers/jobs.h"
#include "engine/transfers/jobsplan.h"
#include "store/connections.h"

namespace vfs::cli {

Result<store::Job> findJob(const std::string& arg) {
  auto jobs = store::jobs();
  if (!jobs) return jobs.error();
  // Id and name are both tested on one job before the next is looked at, so an earlier job named
  // like a later job's id wins.
  for (auto& j : *jobs)
    if (j.id == arg || store::lowerName(j.name) == store::lowerName(arg)) return std::move(j);
  return err("no job " + store::quote(arg));
}

Status jobsCommand(bool json) {
  auto jobs = store::jobs();
  if (!jobs) return jobs.error();
  if (json) {
    Json list = Json::array();
    for (const auto& j : *jobs) list.push_back(store::toJson(j));
    return emit(list);
  }
  std::vector<std::string> rows = {"ID\tNAME\tMODE\tLAST RUN"};
  for (const auto& j : *jobs) {
    std::string last = "never";
    if (j.lastRun)
      last = formatShortLocal(j.lastRun->startedAt) + (j.lastRun->ok ? "" : " (failed)");
    rows.push_back(j.id + "\t" + j.name + "\t" + j.mode + "\t" + last);
  }
  std::fputs(alignColumns(rows).c_str(), stdout);
  return Status::success();
}

Status jobsPlanCommand(const std::string& arg, bool json) {
  auto job = findJob(arg);
  if (!job) return job.error();
  // Made after the lookup, so that only the planning runs under the interrupt's context.
  InterruptContext interrupt;
  auto plan = engine::planJob(interrupt.ctx(), *job);
  if (!plan) return plan.error();
  if (json) return emit(engine::toJson(*plan));
  for (const auto& c : plan->changes) {
    // An action outside these four gets an empty sign, and its line then starts with the space.
    const char* sign = c.action == "add"      ? "+"
                       : c.action == "update" ? "*"
                       : c.action == "delete" ? "-"
                       : c.action == "error"  ? "!"
                                              : "";
    std::printf("%s %s\n", sign, c.path.c_str());
  }
  std::printf("\n%lld to add, %lld to update, %lld to delete (%s)\n",
              static_cast<long long>(plan->adds), static_cast<long long>(plan->updates),
              static_cast<long long>(plan->deletes), humanBytes(plan->bytes).c_str());
  return Status::success();
}

Status jobsRunCommand(const std::string& arg, bool json) {
  auto job = findJob(arg);
  if (!job) return job.error();
  auto m = engine::Manager::create();
  auto [run, refused] = engine::runJob(*m, "manual", *job);
  // Despite its name, this status is true when the run was accepted; run is dereferenced only past
  // this check.
  if (!refused) return refused;
  InterruptContext interrupt;
  auto [last, st] = waitTransfer(interrupt.ctx(), *m, run->id, json);
  if (!st) return st;
  // Comes before the state check: with json, a run that didn't end as "done" shows that in its
  // record, not as an error.
  if (json) return emit(engine::toJson(last));
  if (last.state != "done") return err(last.state + ": " + last.error);
  std::printf("%s: %lld transferred, %lld deleted, %s\n", job->name.c_str(),
              static_cast<long long>(last.progress.transfers),
              static_cast<long long>(last.progress.deletes),
              humanBytes(last.progress.bytes).c_str());
  return Status::success();
}

Status schedulerCommand() {
  auto jobs = store::jobs();
  if (!jobs) return jobs.error();
  // One instant serves the whole pass, so whether a job is due doesn't depend on how long the
  // starts before it took.
  SysTime now = std::chrono::system_clock::now();
  auto m = engine::Manager::create();
  std::vector<std::string> started;
  for (const auto& job : *jobs) {
    if (!job.due(now)) continue;
    auto [run, refused] = engine::runJob(*m, "schedule", job);
    // A refused job is reported and skipped; the jobs after it still get their turn.
    if (!refused) {
      std::fprintf(stderr, "%s: %s\n", job.name.c_str(), refused.error().message.c_str());
      continue;
    }
    started.push_back(run->id);
  }
  InterruptContext interrupt;
  // Waiting begins only once the due jobs have been handed over, so their runs can overlap. A
  // failed wait ends the loop and leaves the later ids unreported.
  for (const auto& id : started) {
    auto [last, st] = m->wait(interrupt.ctx(), id);
    if (!st) return st;
    std::fprintf(stderr, "%s: %s %s\n", last.label.c_str(), last.state.c_str(), last.error.c_str());
  }
  return Status::success();
}

}  // namespace vfs::cli
