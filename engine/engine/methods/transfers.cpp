/*
 * Fills the method table with the transfer handlers, which all work on one shared manager. Each
 * captures the shared pointer by value, so the manager lives at least as long as the table's
 * handlers and they see the same transfers.
 */
#include "engine/methods/transfers.h"

#include "engine/transfers/transfers.h"
#include "rpc/answers.h"
#include "rpc/params.h"

namespace vfs::engine {

void addTransferMethods(rpc::MethodTable& t, const std::shared_ptr<Manager>& m) {
  using rpc::IdParams;
  t["transfers.list"] = [m](const Context&, const rpc::RawParams&) -> Result<Json> {
    Json out = Json::array();
    // With no transfers the reply is still an array, [].
    for (const auto& tr : m->list()) out.push_back(toJson(tr));
    return out;
  };
  t["transfers.copy"] =
      rpc::bind<CopyRequest>([m](const Context& ctx, const CopyRequest& r) -> Result<Json> {
        // The destination is split into its connection and path, while the source is passed whole.
        return rpc::jsonOr(
            m->copy(r.kind, r.source, r.paths, r.destination.connection, r.destination.path, &ctx));
      });
  t["transfers.cancel"] = rpc::bind<IdParams>(
      [m](const Context&, const IdParams& p) { return rpc::okOr(m->cancel(p.id)); });
  t["transfers.pause"] = rpc::bind<IdParams>(
      [m](const Context&, const IdParams& p) { return rpc::okOr(m->pause(p.id)); });
  t["transfers.resume"] = rpc::bind<IdParams>(
      [m](const Context&, const IdParams& p) { return rpc::okOr(m->resume(p.id)); });
  // The calls on all transfers take no id and their outcome isn't examined, so the reply is ok
  // once they return, unlike cancel, pause and resume, which can report an error.
  t["transfers.pauseAll"] = [m](const Context&, const rpc::RawParams&) -> Result<Json> {
    m->pauseAll();
    return rpc::ok();
  };
  t["transfers.resumeAll"] = [m](const Context&, const rpc::RawParams&) -> Result<Json> {
    m->resumeAll();
    return rpc::ok();
  };
  t["transfers.clear"] = [m](const Context&, const rpc::RawParams&) -> Result<Json> {
    m->clear();
    return rpc::ok();
  };
}

}  // namespace vfs::engine
