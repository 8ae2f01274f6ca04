// Jobs at work: runs as transfers of the transfer manager (recorded in the job's history), and
// the watcher that tells the application about changes of jobs.json made by any process. The
// plan of what a run would change is in jobsplan.h.
//
//   auto run = runJob(*manager, "manual", job);         // a transfer whose kind is the job's mode
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"
#include "engine/connections/resolve.h"
#include "engine/transfers/transfers.h"
#include "rpc/emitter.h"
#include "store/jobs.h"

namespace vfs::engine {

// The filter of a job's runs and plans: its include and exclude rules, and the .DS_Store rule of
// the destination; a bad rule fails with "filters: <reason>".
Result<Json> jobFilter(const Context& ctx, const store::Job& job);

// A job's filter and its two folders as the library reaches them; a folder that can't be
// resolved fails with "source: <reason>" or "destination: <reason>".
struct JobEnds {
  Json filter;
  Remote src, dst;
};
Result<JobEnds> jobEnds(const Context& ctx, const store::Job& job);

// Copies, syncs or moves the job's folders in the stats group (one async library job).
Status runMode(const Context& ctx, const store::Job& job, const std::string& group);

// Queues a run of the job on the manager; "<name> is already running" (with that run's snapshot)
// when a run of the job is queued or running there. request: the request that asks for it.
std::pair<std::optional<Transfer>, Status> runJob(Manager& m, const std::string& trigger,
                                                  const store::Job& job,
                                                  const Context* request = nullptr);

// Serve's events for jobs: the "job" event of each run this process records, and the "jobs"
// event within about 3 s of any change of jobs.json made after this call (a watcher that takes
// its first look here, then looks every 3 s and lives as long as the process).
void startJobEvents(rpc::Emitter emitter);

}  // namespace vfs::engine
