// Browsing and file operations on one connection: list, describe, make folders and buckets,
// delete, rename, links, usage and folder sizes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/json.h"
#include "base/jsonwriter.h"
#include "base/result.h"
#include "engine/resolve.h"

namespace vfs::engine {

struct Location {
    std::string connection;
    std::string path;
};
void decode(Decoder& d, Location& l);

struct Entry {
    std::string name;
    std::string path;
    bool isDir = false;
    bool isBucket = false;
    int64_t size = -1;
    std::string modTime;  // RFC 3339; empty when unknown
    std::string mimeType;
};

// The members of an entry's record in their order, each as f(key, value): the one description
// of an entry that its document and its streamed text are both written from.
template <class F>
void forEachMember(const Entry& e, F&& f) {
    f("name", e.name);
    f("path", e.path);
    f("isDir", e.isDir);
    if (e.isBucket) f("isBucket", true);
    f("size", e.size);
    if (!e.modTime.empty()) f("modTime", e.modTime);
    if (!e.mimeType.empty()) f("mimeType", e.mimeType);
}

// What a connection can do, as the application sees it.
struct ConnectionFeatures {
    bool publicLink = false;
    bool serverSideCopy = false;
    bool serverSideMove = false;
    bool bucketBased = false;
    bool s3 = false;
    bool about = false;
};

struct Listing {
    std::string connection;
    std::string path;
    std::vector<Entry> entries;
    ConnectionFeatures features;
};

struct Info {
    Entry entry;
    std::map<std::string, std::string> hashes;
    std::string tier;
    std::map<std::string, std::string> metadata;
};

struct FolderSize {
    int64_t objects = 0;
    int64_t bytes = 0;
    int64_t sizeless = 0;
};

struct Usage {
    std::optional<int64_t> total, used, free, objects;
};

Json toJson(const Entry& e);
Json toJson(const ConnectionFeatures& f);
Json toJson(const Listing& l);
Json toJson(const Info& i);
Json toJson(const FolderSize& s);
Json toJson(const Usage& u);

// The listing record as JSON text, entry by entry: the bytes of toJson(l) dumped at the writer's
// indentation, without the document. With `drain` set, the text written so far is handed to it
// after every entry once it passes 64 KiB (a terminal prints a long listing as it goes);
// without, the writer's string is reserved for the whole record up front.
void writeJson(JsonWriter& w, const Listing& l, const std::function<void(std::string&)>& drain = {});

ConnectionFeatures features(const Remote& root);

// This computer's folders ("local") are read by the engine itself; every other connection's by
// the library.
Result<Listing> List(const Context& ctx, const std::string& connection, const std::string& path);
// A listing read by the library, whatever the connection (the native reader's reference).
Result<Listing> ListByLibrary(const Context& ctx, const std::string& connection, const std::string& path);
Result<Info> Stat(const Context& ctx, const std::string& connection, const std::string& path);
Status Mkdir(const Context& ctx, const std::string& connection, const std::string& path);
Status Delete(const Context& ctx, const std::string& connection, const std::vector<std::string>& paths);
Status Rename(const Context& ctx, const std::string& connection, const std::string& from, const std::string& to);
// A lifetime of zero or less means one hour.
Result<std::string> Link(const Context& ctx, const std::string& connection, const std::string& path,
                         std::chrono::seconds lifetime);
Result<Usage> About(const Context& ctx, const std::string& connection);
Result<FolderSize> Size(const Context& ctx, const std::string& connection, const std::string& path);
// Lists the path within 20 seconds; only the error counts.
Status Test(const Context& ctx, const std::string& connection, const std::string& path);

// Sorts entries stably: folders first, then by lower-cased name.
void sortEntries(std::vector<Entry>& entries);

// Copies a remote file into the preview cache (a file of this computer answers its own path).
// maxBytes of zero or less means 25 MiB.
Result<std::string> Fetch(const Context& ctx, const std::string& connection, const std::string& path,
                          int64_t maxBytes);

}  // namespace vfs::engine
