/*
 * Registers the RPC methods that control transfers. Every handler holds its own shared_ptr to the
 * one manager, which therefore lives at least as long as the table entries. Methods for a single
 * transfer go by its id and report the manager's status, and copy answers with the transfer it
 * started.
 */
#include "engine/methods.h"
#include "engine/transfers.h"

namespace vfs::engine {

namespace {

struct IdParams {
    std::string id;
};
void decode(Decoder& d, IdParams& p) { d.get("id", p.id); }

// Turns a manager status into a reply: its error, or {"ok": true}.
Result<Json> ok(const Status& s) {
    if (!s) return s.error();
    return Json{{"ok", true}};
}

}  // namespace

// m has to be non-null, since the handlers dereference it without a check.
void addTransferMethods(rpc::MethodTable& t, const std::shared_ptr<Manager>& m) {
    t["transfers.list"] = [m](const Context&, const rpc::RawParams&) -> Result<Json> {
        Json out = Json::array();
        for (const auto& tr : m->List()) out.push_back(toJson(tr));
        return out;
    };
    t["transfers.copy"] = rpc::bind<CopyRequest>([m](const Context& ctx, const CopyRequest& r) -> Result<Json> {
        auto tr = m->Copy(r.kind, r.source, r.paths, r.destination.connection, r.destination.path, &ctx);
        if (!tr) return tr.error();
        return toJson(*tr);
    });
    t["transfers.cancel"] = rpc::bind<IdParams>([m](const Context&, const IdParams& p) { return ok(m->Cancel(p.id)); });
    t["transfers.pause"] = rpc::bind<IdParams>([m](const Context&, const IdParams& p) { return ok(m->Pause(p.id)); });
    t["transfers.resume"] = rpc::bind<IdParams>([m](const Context&, const IdParams& p) { return ok(m->Resume(p.id)); });
    // This and the two methods below ignore their parameters and answer ok once the manager's call
    // returns.
    t["transfers.pauseAll"] = [m](const Context&, const rpc::RawParams&) -> Result<Json> {
        m->PauseAll();
        return Json{{"ok", true}};
    };
    t["transfers.resumeAll"] = [m](const Context&, const rpc::RawParams&) -> Result<Json> {
        m->ResumeAll();
        return Json{{"ok", true}};
    };
    t["transfers.clear"] = [m](const Context&, const rpc::RawParams&) -> Result<Json> {
        m->Clear();
        return Json{{"ok", true}};
    };
}

}  // namespace vfs::engine
