/*
 * Registers the RPC methods for jobs. Listing, saving, deleting and history go straight to the
 * store, while planning and running hand a job to the engine. Only running needs the transfer
 * manager.
 */
#include "engine/jobs.h"
#include "engine/methods.h"
#include "store/jobs.h"

namespace vfs::engine {

namespace {

struct IdParams {
    std::string id;
};
void decode(Decoder& d, IdParams& p) { d.get("id", p.id); }

}  // namespace

void addJobMethods(rpc::MethodTable& t, const std::shared_ptr<Manager>& m) {
    t["jobs.list"] = [](const Context&, const rpc::RawParams&) -> Result<Json> {
        auto jobs = store::Jobs();
        if (!jobs) return jobs.error();
        Json out = Json::array();
        for (const auto& j : *jobs) out.push_back(store::toJson(j));
        return out;
    };
    t["jobs.save"] = rpc::bind<store::Job>([](const Context&, const store::Job& job) -> Result<Json> {
        auto saved = store::SaveJob(job);
        if (!saved) return saved.error();
        return store::toJson(*saved);
    });
    t["jobs.delete"] = rpc::bind<IdParams>([](const Context&, const IdParams& p) -> Result<Json> {
        VFS_TRY(store::DeleteJob(p.id));
        return Json{{"ok", true}};
    });
    t["jobs.history"] = rpc::bind<IdParams>([](const Context&, const IdParams& p) -> Result<Json> {
        auto runs = store::History(p.id);
        if (!runs) return runs.error();
        Json out = Json::array();
        for (const auto& r : *runs) out.push_back(store::toJson(r));
        return out;
    });
    // Takes the whole job from the request instead of looking up an id, so the plan follows the
    // fields as sent.
    t["jobs.plan"] = rpc::bind<store::Job>([](const Context& ctx, const store::Job& job) -> Result<Json> {
        auto plan = PlanJob(ctx, job);
        if (!plan) return plan.error();
        return toJson(*plan);
    });
    // Without a manager jobs.run is not registered, but the methods above still are, so a method
    // that works without one belongs above this line.
    if (!m) return;
    t["jobs.run"] = rpc::bind<IdParams>([m](const Context& ctx, const IdParams& p) -> Result<Json> {
        auto job = store::GetJob(p.id);
        if (!job) return job.error();
        // The status decides the outcome; run is dereferenced only after st has passed.
        auto [run, st] = RunJob(*m, "manual", *job, &ctx);
        if (!st) return st.error();
        return toJson(*run);
    });
}

}  // namespace vfs::engine
