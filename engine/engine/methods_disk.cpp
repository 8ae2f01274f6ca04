/*
 * Registers the disk RPC methods in the table. Each entry decodes its parameters, passes them with
 * the caller's context to one engine function and wraps what comes back as the reply. Volumes,
 * sweep and home usage need only a connection, while trash takes paths as well and goes through
 * okOr instead of jsonOr.
 */
#include "engine/disk.h"
#include "engine/methods.h"
#include "rpc/answers.h"
#include "rpc/params.h"

namespace vfs::engine {

namespace {

struct TrashParams {
    std::string connection;
    std::vector<std::string> paths;
};
void decode(Decoder& d, TrashParams& p) { d.get("connection", p.connection).get("paths", p.paths); }

}  // namespace

void addDiskMethods(rpc::MethodTable& t) {
    using rpc::ConnectionParams;
    t["disk.volumes"] = rpc::bind<ConnectionParams>([](const Context& ctx, const ConnectionParams& p) -> Result<Json> {
        return rpc::jsonOr(Volumes(ctx, p.connection));
    });
    t["disk.sweep"] = rpc::bind<ConnectionParams>([](const Context& ctx, const ConnectionParams& p) -> Result<Json> {
        return rpc::jsonOr(RunSweep(ctx, p.connection));
    });
    t["disk.home"] = rpc::bind<ConnectionParams>([](const Context& ctx, const ConnectionParams& p) -> Result<Json> {
        return rpc::jsonOr(HomeUsage(ctx, p.connection));
    });
    t["disk.trash"] = rpc::bind<TrashParams>([](const Context& ctx, const TrashParams& p) -> Result<Json> {
        return rpc::okOr(TrashRemote(ctx, p.connection, p.paths));
    });
}

}  // namespace vfs::engine
