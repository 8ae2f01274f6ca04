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
#include "base/result.h"
#include "engine/browse/entries.h"
#include "engine/connections/resolve.h"

namespace vfs::engine {

// What a connection can do, from what the library reports of its root.
ConnectionFeatures features(const Remote& root);

// This computer's folders ("local") are read by the engine itself; every other connection's by
// the library.
Result<Listing> list(const Context& ctx, const std::string& connection, const std::string& path);
// A listing read by the library, whatever the connection (the native reader's reference).
Result<Listing> listByLibrary(const Context& ctx, const std::string& connection,
                              const std::string& path);
Result<Info> stat(const Context& ctx, const std::string& connection, const std::string& path);
Status mkdir(const Context& ctx, const std::string& connection, const std::string& path);
Status deletePaths(const Context& ctx, const std::string& connection,
                   const std::vector<std::string>& paths);
Status rename(const Context& ctx, const std::string& connection, const std::string& from,
              const std::string& to);
// A lifetime of zero or less means one hour.
Result<std::string> link(const Context& ctx, const std::string& connection, const std::string& path,
                         std::chrono::seconds lifetime);
Result<Usage> about(const Context& ctx, const std::string& connection);
Result<FolderSize> size(const Context& ctx, const std::string& connection, const std::string& path);
// Lists the path within 20 seconds; only the error counts.
Status testPath(const Context& ctx, const std::string& connection, const std::string& path);

// Copies a remote file into the preview cache (a file of this computer answers its own path).
// maxBytes of zero or less means 25 MiB.
Result<std::string> fetch(const Context& ctx, const std::string& connection,
                          const std::string& path, int64_t maxBytes);

}  // namespace vfs::engine
