// The browsing methods: listings, details, changes of files and folders, links, fetched copies
// and the metadata of single objects.
#pragma once

#include <QStringList>

#include "Client/Api/Api.h"
#include "Records/BucketSettings.h"
#include "Records/Listing.h"
#include "Records/Location.h"

namespace vfsapp::api::browse {

// {"connection": id}: the params of the methods about a whole connection.
struct ConnectionParams {
  QString connection;
  // self is deduced const or mutable, so one list of keys can serve both for writing a record and
  // for filling one. The strings are the names the engine sees: renaming a field is free, changing
  // its string changes the protocol.
  static void members(auto& self, auto& v) { v("connection", self.connection); }
};

// Keys in this order.
struct RenameParams {
  QString connection;
  QString from;
  QString to;
  static void members(auto& self, auto& v) {
    v("connection", self.connection);
    v("from", self.from);
    v("to", self.to);
  }
};

// Several paths go in one request, but all of them belong to the one connection. remove() forwards
// the list as given, even when it is empty.
struct DeleteParams {
  QString connection;
  QStringList paths;
  static void members(auto& self, auto& v) {
    v("connection", self.connection);
    v("paths", self.paths);
  }
};

struct LinkParams {
  QString connection;
  QString path;
  // members() names this key whatever its value, so a caller that leaves it alone still passes 0
  // on to the engine.
  qint64 expireSeconds = 0;
  static void members(auto& self, auto& v) {
    v("connection", self.connection);
    v("path", self.path);
    v("expireSeconds", self.expireSeconds);
  }
};

// What link() decodes from the answer: the url is the one key it reads.
struct LinkReply {
  QString url;
  static void members(auto& self, auto& v) { v("url", self.url); }
};

// A copy of a file of at most `maxBytes` bytes in the engine's preview cache.
struct FetchParams {
  QString connection;
  QString path;
  // A field left at 0 is still passed on as a number. To leave the limit to the engine, use
  // fetchCopy(), whose Location lists no such key.
  qint64 maxBytes = 0;
  static void members(auto& self, auto& v) {
    v("connection", self.connection);
    v("path", self.path);
    v("maxBytes", self.maxBytes);
  }
  // Compares all three fields, so two requests for the same file with limits of 1024 and 2048 are
  // different requests.
  bool operator==(const FetchParams&) const = default;
};

// The local copy's path.
struct Fetched {
  QString path;
  static void members(auto& self, auto& v) { v("path", self.path); }
};

// The params of setObjectMeta(): the whole metadata record goes under the single key "meta",
// beside the object's place.
struct MetaUpdate {
  QString connection;
  QString path;
  ObjectMeta meta;
  static void members(auto& self, auto& v) {
    v("connection", self.connection);
    v("path", self.path);
    v("meta", self.meta);
  }
};

// A folder's entries.
inline CallHandle list(Engine& engine, const Location& at, QObject* context, Done<Listing> done) {
  return engine.call<Listing>(QStringLiteral("list"), at, context, std::move(done));
}
// The same accepting a null answer.
inline CallHandle listOrNull(Engine& engine, const Location& at, QObject* context,
                             Done<std::optional<Listing>> done) {
  // The request is the same as list() makes; only the result type differs, and with it how the
  // answer is decoded.
  return engine.call<std::optional<Listing>>(QStringLiteral("list"), at, context, std::move(done));
}

// A reply without an error can still hold no Info, so the continuation has to check the optional
// as well as the reply.
inline CallHandle stat(Engine& engine, const Location& at, QObject* context,
                       Done<std::optional<Info>> done) {
  return engine.call<std::optional<Info>>(QStringLiteral("stat"), at, context, std::move(done));
}

inline CallHandle size(Engine& engine, const Location& at, QObject* context,
                       Done<FolderSize> done) {
  return engine.call<FolderSize>(QStringLiteral("size"), at, context, std::move(done));
}

inline CallHandle mkdir(Engine& engine, const Location& at, QObject* context, Done<OK> done) {
  return engine.call<OK>(QStringLiteral("mkdir"), at, context, std::move(done));
}

// The params hold one connection for both paths, so a move from one connection to another can't be
// expressed here.
inline CallHandle rename(Engine& engine, const RenameParams& params, QObject* context,
                         Done<OK> done) {
  return engine.call<OK>(QStringLiteral("rename"), params, context, std::move(done));
}

// The engine's method is "delete", a reserved word in C++, so the function needs another name.
inline CallHandle remove(Engine& engine, const DeleteParams& params, QObject* context,
                         Done<OK> done) {
  return engine.call<OK>(QStringLiteral("delete"), params, context, std::move(done));
}

inline CallHandle link(Engine& engine, const LinkParams& params, QObject* context,
                       Done<LinkReply> done) {
  return engine.call<LinkReply>(QStringLiteral("link"), params, context, std::move(done));
}

// The connection's usage; null where the storage doesn't tell.
inline CallHandle about(Engine& engine, const ConnectionParams& params, QObject* context,
                        Done<std::optional<Usage>> done) {
  return engine.call<std::optional<Usage>>(QStringLiteral("about"), params, context,
                                           std::move(done));
}

inline CallHandle fetch(Engine& engine, const FetchParams& params, QObject* context,
                        Done<Fetched> done) {
  return engine.call<Fetched>(QStringLiteral("fetch"), params, context, std::move(done));
}
// The same accepting a null answer.
inline CallHandle fetchOrNull(Engine& engine, const FetchParams& params, QObject* context,
                              Done<std::optional<Fetched>> done) {
  // Sends the limit just as fetch() does; only here does a null answer reach the continuation as
  // an empty optional.
  return engine.call<std::optional<Fetched>>(QStringLiteral("fetch"), params, context,
                                             std::move(done));
}

// A copy of a file within the engine's own limit (no "maxBytes" sent); null when there is none.
inline CallHandle fetchCopy(Engine& engine, const Location& at, QObject* context,
                            Done<std::optional<Fetched>> done) {
  // Same engine method as fetch(), but the params are a plain Location, which is how the limit
  // stays out of the request.
  return engine.call<std::optional<Fetched>>(QStringLiteral("fetch"), at, context, std::move(done));
}

inline CallHandle objectMeta(Engine& engine, const Location& at, QObject* context,
                             Done<std::optional<ObjectMeta>> done) {
  return engine.call<std::optional<ObjectMeta>>(QStringLiteral("object.meta"), at, context,
                                                std::move(done));
}

// Answers with metadata, not a bare OK, in the same result type as objectMeta(), so one
// continuation can handle both a read and a write. Null is accepted here too.
inline CallHandle setObjectMeta(Engine& engine, const MetaUpdate& params, QObject* context,
                                Done<std::optional<ObjectMeta>> done) {
  return engine.call<std::optional<ObjectMeta>>(QStringLiteral("object.setMeta"), params, context,
                                                std::move(done));
}

}  // namespace vfsapp::api::browse
