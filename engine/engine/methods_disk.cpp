#include "engine/disk.h"
#include "engine/methods.h"

namespace vfs::engine {

namespace {

struct ConnectionParams {
    std::string connection;
};
void decode(Decoder& d, ConnectionParams& p) { d.get("Connection", p.connection); }

struct TrashParams {
    std::string connection;
    std::vector<std::string> paths;
};
void decode(Decoder& d, TrashParams& p) { d.get("connection", p.connection).get("paths", p.paths); }

template <class T>
Json jsonArray(const std::vector<T>& items) {
    Json a = Json::array();
    for (const auto& i : items) a.push_back(toJson(i));
    return a;
}

}  // namespace

void addDiskMethods(rpc::MethodTable& t) {
    t["disk.volumes"] = rpc::bind<ConnectionParams>([](const Context& ctx, const ConnectionParams& p) -> Result<Json> {
        auto v = Volumes(ctx, p.connection);
        if (!v) return v.error();
        return jsonArray(*v);
    });
    t["disk.sweep"] = rpc::bind<ConnectionParams>([](const Context& ctx, const ConnectionParams& p) -> Result<Json> {
        auto s = RunSweep(ctx, p.connection);
        if (!s) return s.error();
        return toJson(*s);
    });
    t["disk.home"] = rpc::bind<ConnectionParams>([](const Context& ctx, const ConnectionParams& p) -> Result<Json> {
        auto items = HomeUsage(ctx, p.connection);
        if (!items) return items.error();
        return jsonArray(*items);
    });
    t["disk.trash"] = rpc::bind<TrashParams>([](const Context& ctx, const TrashParams& p) -> Result<Json> {
        VFS_TRY(TrashRemote(ctx, p.connection, p.paths));
        return Json{{"ok", true}};
    });
}

}  // namespace vfs::engine
