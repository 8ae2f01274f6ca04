// The preview cache: small remote files copied next to the engine for previews and thumbnails.
#pragma once

#include <cstdint>
#include <string>

#include "base/context.h"
#include "base/result.h"

namespace vfs::engine {

inline constexpr int64_t kDefaultPreviewLimit = 25 * 1024 * 1024;
// The whole cache's size after a fetch: the least recently used entries go first.
inline constexpr int64_t kPreviewCacheCap = 1024LL * 1024 * 1024;

// "previews" inside VANTRELFS_CACHE, else inside the user's cache folder for VantrelFS.
std::string cacheRoot();
// The entry folder's name for one version of a file: 24 hex digits of a SHA-256 over
// connection, cleaned path, size and modification time (nanoseconds), NUL-separated.
std::string previewEntryName(const std::string& connection, const std::string& cleanPath,
                             int64_t size, int64_t modTimeNanos);
// Removes entries whose last use is more than 7 days old; ignores every failure.
void prunePreviews();
// Removes the least recently used entries (by their folder's time of last use) until the cache
// holds at most capBytes; the entry named `keep` stays whatever its size. Ignores every failure.
void trimPreviews(int64_t capBytes, const std::string& keep);

}  // namespace vfs::engine
