/*
 * Fills the method table with the job handlers. Listing, saving, deleting and history go straight
 * to the store and planning goes to planJob; a run alone uses the shared transfer manager.
 */
#include "engine/methods/jobs.h"

#include "engine/transfers/jobs.h"
#include "engine/transfers/jobsplan.h"
#include "rpc/answers.h"
#include "rpc/params.h"
#include "store/jobs.h"

namespace vfs::engine {

void addJobMethods(rpc::MethodTable& t, const std::shared_ptr<Manager>& m) {
  using rpc::IdParams;
  t["jobs.list"] = [](const Context&, const rpc::RawParams&) -> Result<Json> {
    return rpc::jsonOr(store::jobs());
  };
  t["jobs.save"] = rpc::bind<store::Job>([](const Context&, const store::Job& job) -> Result<Json> {
    return rpc::jsonOr(store::saveJob(job));
  });
  t["jobs.delete"] = rpc::bind<IdParams>([](const Context&, const IdParams& p) -> Result<Json> {
    return rpc::okOr(store::deleteJob(p.id));
  });
  t["jobs.history"] = rpc::bind<IdParams>([](const Context&, const IdParams& p) -> Result<Json> {
    return rpc::jsonOr(store::history(p.id));
  });
  // Plans the job sent in the request and looks up no stored one, so unsaved values can be
  // planned; jobs.run takes an id and runs what the store holds.
  t["jobs.plan"] =
      rpc::bind<store::Job>([](const Context& ctx, const store::Job& job) -> Result<Json> {
        return rpc::jsonOr(planJob(ctx, job));
      });
  // The shared pointer is captured by value, which keeps the manager alive as long as this
  // handler.
  t["jobs.run"] = rpc::bind<IdParams>([m](const Context& ctx, const IdParams& p) -> Result<Json> {
    auto job = store::getJob(p.id);
    if (!job) return job.error();
    auto [run, st] = runJob(*m, "manual", *job, &ctx);
    // The status must be checked before run is dereferenced.
    if (!st) return st.error();
    return toJson(*run);
  });
}

}  // namespace vfs::engine
