/*
 * Fills the method table with the handlers for connections and rclone remotes. Each passes its
 * decoded request to a function of the registry or the remotes, then turns the outcome into JSON,
 * an ok or the error. connections.test is the one that picks between two functions, by the kind of
 * id it gets. The handlers capture nothing and leave all storage to the functions they call.
 */
#include "engine/methods/connections.h"

#include "engine/browse/browse.h"
#include "engine/connections/ids.h"
#include "engine/connections/match.h"
#include "engine/connections/rcloneremotes.h"
#include "engine/connections/registry.h"
#include "rpc/answers.h"
#include "rpc/params.h"

namespace vfs::engine {

namespace {

// cascade stays false unless the request sets it, so the wider deletion has to be asked for.
struct RcloneDeleteParams {
  std::string name, version;
  bool cascade = false;
};
void decode(Decoder& d, RcloneDeleteParams& p) {
  d.get("name", p.name).get("version", p.version).get("cascade", p.cascade);
}

// remove also starts as false, so a plain import doesn't ask for it.
struct RcloneImportParams {
  std::string name, version;
  bool remove = false;
};
void decode(Decoder& d, RcloneImportParams& p) {
  d.get("name", p.name).get("version", p.version).get("remove", p.remove);
}

// Starts from an explicit array so that an empty vector goes out as [] and not as null.
Json stringList(const std::vector<std::string>& v) {
  Json j = Json::array();
  for (const auto& s : v) j.push_back(s);
  return j;
}

}  // namespace

void addConnectionMethods(rpc::MethodTable& t) {
  using rpc::IdParams;
  using rpc::jsonOr;
  using rpc::okOr;
  t["connections.list"] = [](const Context&, const rpc::RawParams&) -> Result<Json> {
    return jsonOr(connections());
  };
  t["connections.save"] =
      rpc::bind<SaveRequest>([](const Context&, const SaveRequest& req) -> Result<Json> {
        return jsonOr(saveConnection(req));
      });
  t["connections.delete"] =
      rpc::bind<IdParams>([](const Context&, const IdParams& p) -> Result<Json> {
        return okOr(deleteConnection(p.id));
      });
  // A connection the registry doesn't keep (this computer, a sibling's, an rclone.conf remote) is
  // tried by listing its root as it is; a saved connection and a form go through the registry.
  t["connections.test"] =
      rpc::bind<TestRequest>([](const Context& ctx, const TestRequest& req) -> Result<Json> {
        // The empty check comes first, so a form without an id never reaches kindOf. On this
        // branch only the id is used; the other fields of the request are ignored.
        if (!req.connection.empty() && kindOf(req.connection) != IdKind::Saved)
          return okOr(testPath(ctx, req.connection, ""));
        return okOr(testConnection(ctx, req));
      });
  t["connections.match"] =
      rpc::bind<MatchRequest>([](const Context&, const MatchRequest& req) -> Result<Json> {
        // Two layers are unwrapped: the outer one holds the error, the inner one whether there is
        // a list at all. The caller can therefore tell a failure, no match (null) and a list of
        // ids apart.
        auto ids = matchConnections(req.kind, req.endpoint, req.account);
        if (!ids) return ids.error();
        if (!*ids) return Json();  // nothing matches: null, not an empty list
        return stringList(**ids);
      });
  t["rclone.save"] = rpc::bind<RcloneSaveRequest>(
      [](const Context&, const RcloneSaveRequest& req) -> Result<Json> {
        return jsonOr(saveRcloneRemote(req));
      });
  t["rclone.delete"] = rpc::bind<RcloneDeleteParams>(
      [](const Context&, const RcloneDeleteParams& p) -> Result<Json> {
        // The reply's names come from the deletion itself, not from p.name, so the caller sees
        // what was reported deleted when cascade is set.
        auto deleted = deleteRcloneRemote(p.name, p.version, p.cascade);
        if (!deleted) return deleted.error();
        Json j = Json::object();
        j["deleted"] = stringList(*deleted);
        return j;
      });
  t["rclone.import"] = rpc::bind<RcloneImportParams>(
      [](const Context&, const RcloneImportParams& p) -> Result<Json> {
        return jsonOr(importRemote(p.name, p.version, p.remove));
      });
}

}  // namespace vfs::engine
