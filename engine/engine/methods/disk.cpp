#include "engine/methods/disk.h"

#include "engine/disk/disk.h"
#include "rpc/answers.h"
#include "rpc/params.h"

namespace vfs::engine {

namespace {

// Sweep items to move into a host's Trash; `fileIds`, when given, holds each path's
// "<device>:<inode>" from the sweep ("" for unknown), which the move checks first.
struct TrashParams {
  std::string connection;
  std::vector<std::string> paths, fileIds;
};

void decode(Decoder& d, TrashParams& p) {
  d.get("connection", p.connection).get("paths", p.paths).get("fileIds", p.fileIds);
}

}  // namespace

void addDiskMethods(rpc::MethodTable& t) {
  using rpc::ConnectionParams;
  t["disk.volumes"] = rpc::bind<ConnectionParams>(
      [](const Context& ctx, const ConnectionParams& p) -> Result<Json> {
        return rpc::jsonOr(volumes(ctx, p.connection));
      });
  t["disk.sweep"] = rpc::bind<ConnectionParams>(
      [](const Context& ctx, const ConnectionParams& p) -> Result<Json> {
        return rpc::jsonOr(runSweep(ctx, p.connection));
      });
  t["disk.home"] = rpc::bind<ConnectionParams>(
      [](const Context& ctx, const ConnectionParams& p) -> Result<Json> {
        return rpc::jsonOr(homeUsage(ctx, p.connection));
      });
  t["disk.trash"] =
      rpc::bind<TrashParams>([](const Context& ctx, const TrashParams& p) -> Result<Json> {
        return rpc::okOr(trashRemote(ctx, p.connection, p.paths, p.fileIds));
      });
}

}  // namespace vfs::engine
