/*
 * Fills the method table with the browse handlers: each takes its decoded parameters, calls a
 * browse function and turns the result into JSON, a plain ok or the error. Two depart from that:
 * list answers with a stream produced while the reply is written, and about answers for this
 * computer from statvfs. The handlers capture nothing, so they share no state between requests.
 */
#include "engine/methods/browse.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "engine/browse/browse.h"
#include "engine/browse/listingjson.h"
#include "engine/connections/ids.h"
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

// This computer's usage as the library's local backend reports it (the file system of "/"),
// read here so that browsing this computer never needs the library.
Result<Usage> localUsage() {
  struct statvfs fs {};
  if (::statvfs("/", &fs) != 0) return err(std::string("about: ") + std::strerror(errno));
  // statvfs counts blocks in units of f_frsize; f_bsize stands in when that is 0. The cast makes
  // the products below signed 64-bit.
  const auto block = static_cast<int64_t>(fs.f_frsize ? fs.f_frsize : fs.f_bsize);
  Usage u;
  u.total = block * static_cast<int64_t>(fs.f_blocks);
  // f_bfree includes the blocks reserved for root and f_bavail leaves them out, so used and free
  // need not add up to total. With 4096-byte blocks, 1000 in all, 300 free and 250 available,
  // total is 4,096,000, used 2,867,200 and free 1,024,000.
  u.used = block * static_cast<int64_t>(fs.f_blocks - fs.f_bfree);
  u.free = block * static_cast<int64_t>(fs.f_bavail);
  return u;
}

}  // namespace

void addBrowseMethods(rpc::MethodTable& t) {
  using rpc::ConnectionParams;
  using rpc::jsonOr;
  using rpc::okOr;
  using rpc::PathsParams;
  // A folder of 100,000 entries goes out as text written entry by entry while the reply line is
  // written, never as one document nor as one text.
  t["list"] = rpc::bind<Location>([](const Context& ctx, const Location& l) -> rpc::Reply {
    auto listing = list(ctx, l.connection, l.path);
    // A failure has to be returned here, since the stream's callback returns nothing that could
    // carry one.
    if (!listing) return listing.error();
    // The stream runs after this handler has returned, so the listing must outlive it. Shared
    // ownership also lets the callback be copied without copying the entries.
    auto shared = std::make_shared<Listing>(std::move(*listing));
    return rpc::RawStream{[shared](const std::function<void(std::string_view)>& put) {
      std::string text;
      JsonWriter w(text);
      // The writer hands over the text built so far; clearing it after put keeps the buffer small
      // and stops the same bytes going out twice. The put after this call sends what is left at
      // the end.
      writeJson(w, *shared, [&](std::string& part) {
        put(part);
        part.clear();
      });
      put(text);
    }};
  });
  t["stat"] = rpc::bind<Location>([](const Context& ctx, const Location& l) {
    return jsonOr(stat(ctx, l.connection, l.path));
  });
  t["size"] = rpc::bind<Location>([](const Context& ctx, const Location& l) {
    return jsonOr(size(ctx, l.connection, l.path));
  });
  t["mkdir"] = rpc::bind<Location>(
      [](const Context& ctx, const Location& l) { return okOr(mkdir(ctx, l.connection, l.path)); });
  t["delete"] = rpc::bind<PathsParams>([](const Context& ctx, const PathsParams& p) {
    return okOr(deletePaths(ctx, p.connection, p.paths));
  });
  t["rename"] = rpc::bind<RenameParams>([](const Context& ctx, const RenameParams& p) {
    return okOr(rename(ctx, p.connection, p.from, p.to));
  });
  t["link"] = rpc::bind<LinkParams>([](const Context& ctx, const LinkParams& p) -> Result<Json> {
    // An expireSeconds of 0 is passed on as zero seconds; no default is filled in here.
    auto url = link(ctx, p.connection, p.path, std::chrono::seconds(p.expireSeconds));
    if (!url) return url.error();
    return Json{{"url", *url}};
  });
  t["about"] = rpc::bind<ConnectionParams>([](const Context& ctx, const ConnectionParams& p) {
    if (p.connection == kLocalId) return jsonOr(localUsage());
    return jsonOr(about(ctx, p.connection));
  });
  t["fetch"] = rpc::bind<FetchParams>([](const Context& ctx, const FetchParams& p) -> Result<Json> {
    // The reply holds the path that fetch() returns, not the file's bytes.
    auto path = fetch(ctx, p.connection, p.path, p.maxBytes);
    if (!path) return path.error();
    return Json{{"path", *path}};
  });
}

}  // namespace vfs::engine
