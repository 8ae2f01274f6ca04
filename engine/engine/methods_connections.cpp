/*
 * Registers the connections and rclone handlers in the method table. Each decodes its request,
 * calls one function and checks the result before reading it: an error is returned as it is, a
 * value is converted to JSON. Calls that yield no value go through VFS_TRY and then answer with
 * ok(). The handlers capture nothing, so they share no state.
 */
#include "engine/connections.h"
#include "engine/match.h"
#include "engine/methods.h"
#include "engine/rcloneremotes.h"

namespace vfs::engine {

namespace {

struct IdParams {
    std::string id;
};
void decode(Decoder& d, IdParams& p) { d.get("ID", p.id); }

struct RcloneDeleteParams {
    std::string name, version;
    bool cascade = false;
};
void decode(Decoder& d, RcloneDeleteParams& p) { d.get("name", p.name).get("version", p.version).get("cascade", p.cascade); }

struct RcloneImportParams {
    std::string name, version;
    bool remove = false;
};
void decode(Decoder& d, RcloneImportParams& p) { d.get("name", p.name).get("version", p.version).get("remove", p.remove); }

// The answer of methods that have nothing to return but success.
Json ok() { return Json{{"ok", true}}; }

Json stringList(const std::vector<std::string>& v) {
    // Set to an array before the loop, so an empty vector gives [] instead of null.
    Json j = Json::array();
    for (const auto& s : v) j.push_back(s);
    return j;
}

}  // namespace

void addConnectionMethods(rpc::MethodTable& t) {
    t["connections.list"] = [](const Context&, const rpc::RawParams&) -> Result<Json> {
        auto list = Connections();
        if (!list) return list.error();
        return toJson(*list);
    };
    t["connections.save"] = rpc::bind<SaveRequest>([](const Context&, const SaveRequest& req) -> Result<Json> {
        auto c = SaveConnection(req);
        if (!c) return c.error();
        return store::toJson(*c);
    });
    t["connections.delete"] = rpc::bind<IdParams>([](const Context&, const IdParams& p) -> Result<Json> {
        VFS_TRY(DeleteConnection(p.id));
        return ok();
    });
    t["connections.test"] = rpc::bind<TestRequest>([](const Context& ctx, const TestRequest& req) -> Result<Json> {
        // Saved connections and forms take the same path here; the whole request goes to
        // TestConnection.
        VFS_TRY(TestConnection(ctx, req));
        return ok();
    });
    t["connections.match"] = rpc::bind<MatchRequest>([](const Context&, const MatchRequest& req) -> Result<Json> {
        auto ids = MatchConnections(req.kind, req.endpoint, req.account);
        // First the call's own error, then whether a list is present; the double dereference below
        // is valid only after both checks.
        if (!ids) return ids.error();
        if (!*ids) return Json();  // nothing matches: null, not an empty list
        return stringList(**ids);
    });
    t["rclone.save"] = rpc::bind<RcloneSaveRequest>([](const Context&, const RcloneSaveRequest& req) -> Result<Json> {
        auto item = SaveRcloneRemote(req);
        if (!item) return item.error();
        return toJson(*item);
    });
    t["rclone.delete"] = rpc::bind<RcloneDeleteParams>([](const Context&, const RcloneDeleteParams& p) -> Result<Json> {
        // The names are those the call returns, so with cascade set the list isn't tied to the one
        // name requested.
        auto deleted = DeleteRcloneRemote(p.name, p.version, p.cascade);
        if (!deleted) return deleted.error();
        Json j = Json::object();
        j["deleted"] = stringList(*deleted);
        return j;
    });
    t["rclone.import"] = rpc::bind<RcloneImportParams>([](const Context&, const RcloneImportParams& p) -> Result<Json> {
        // Answers with the connection made by the import, in the same store form that
        // connections.save returns.
        auto c = ImportRemote(p.name, p.version, p.remove);
        if (!c) return c.error();
        return store::toJson(*c);
    });
}

}  // namespace vfs::engine
