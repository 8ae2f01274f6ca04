#include "engine/methods/disk.h"

#include "engine/disk/disk.h"
#include "rpc/answers.h"
#include "rpc/params.h"

namespace vfs::engine {

void addDiskMethods(rpc::MethodTable& t) {
  using rpc::ConnectionParams;
  using rpc::PathsParams;
  t["disk.volumes"] = rpc::bind<ConnectionParams>(
      [](const Context& ctx, const ConnectionParams& p) -> Result<Json> {
        return rpc::jsonOr(Volumes(ctx, p.connection));
      });
  t["disk.sweep"] = rpc::bind<ConnectionParams>(
      [](const Context& ctx, const ConnectionParams& p) -> Result<Json> {
        return rpc::jsonOr(RunSweep(ctx, p.connection));
      });
  t["disk.home"] = rpc::bind<ConnectionParams>(
      [](const Context& ctx, const ConnectionParams& p) -> Result<Json> {
        return rpc::jsonOr(HomeUsage(ctx, p.connection));
      });
  t["disk.trash"] =
      rpc::bind<PathsParams>([](const Context& ctx, const PathsParams& p) -> Result<Json> {
        return rpc::okOr(TrashRemote(ctx, p.connection, p.paths));
      });
}

}  // namespace vfs::engine
