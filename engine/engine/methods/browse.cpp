#include "engine/methods/browse.h"

#include "engine/browse/browse.h"
#include "engine/browse/listingjson.h"
#include "rpc/answers.h"
#include "rpc/params.h"

namespace vfs::engine {

namespace {

struct RenameParams {
  std::string connection, from, to;
};
void decode(Decoder& d, RenameParams& p) {
  d.get("connection", p.connection).get("from", p.from).get("to", p.to);
}

struct LinkParams {
  std::string connection, path;
  int64_t expireSeconds = 0;
};
void decode(Decoder& d, LinkParams& p) {
  d.get("connection", p.connection).get("path", p.path).get("expireSeconds", p.expireSeconds);
}

struct FetchParams {
  std::string connection, path;
  int64_t maxBytes = 0;
};
void decode(Decoder& d, FetchParams& p) {
  d.get("connection", p.connection).get("path", p.path).get("maxBytes", p.maxBytes);
}

}  // namespace

void addBrowseMethods(rpc::MethodTable& t) {
  using rpc::ConnectionParams;
  using rpc::jsonOr;
  using rpc::okOr;
  using rpc::PathsParams;
  // A folder of 100,000 entries goes out as text written entry by entry, never as one document.
  t["list"] = rpc::bind<Location>([](const Context& ctx, const Location& l) -> rpc::Reply {
    auto listing = List(ctx, l.connection, l.path);
    if (!listing) return listing.error();
    rpc::RawJson raw;
    JsonWriter w(raw.text);
    writeJson(w, *listing);
    return raw;
  });
  t["stat"] = rpc::bind<Location>([](const Context& ctx, const Location& l) {
    return jsonOr(Stat(ctx, l.connection, l.path));
  });
  t["size"] = rpc::bind<Location>([](const Context& ctx, const Location& l) {
    return jsonOr(Size(ctx, l.connection, l.path));
  });
  t["mkdir"] = rpc::bind<Location>(
      [](const Context& ctx, const Location& l) { return okOr(Mkdir(ctx, l.connection, l.path)); });
  t["delete"] = rpc::bind<PathsParams>([](const Context& ctx, const PathsParams& p) {
    return okOr(Delete(ctx, p.connection, p.paths));
  });
  t["rename"] = rpc::bind<RenameParams>([](const Context& ctx, const RenameParams& p) {
    return okOr(Rename(ctx, p.connection, p.from, p.to));
  });
  t["link"] = rpc::bind<LinkParams>([](const Context& ctx, const LinkParams& p) -> Result<Json> {
    auto url = Link(ctx, p.connection, p.path, std::chrono::seconds(p.expireSeconds));
    if (!url) return url.error();
    return Json{{"url", *url}};
  });
  t["about"] = rpc::bind<ConnectionParams>([](const Context& ctx, const ConnectionParams& p) {
    return jsonOr(About(ctx, p.connection));
  });
  t["fetch"] = rpc::bind<FetchParams>([](const Context& ctx, const FetchParams& p) -> Result<Json> {
    auto path = Fetch(ctx, p.connection, p.path, p.maxBytes);
    if (!path) return path.error();
    return Json{{"path", *path}};
  });
}

}  // namespace vfs::engine
