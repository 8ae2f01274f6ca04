#include "engine/browse/previews.h"

#include <chrono>
#include <filesystem>
#include <openssl/sha.h>

#include "base/timefmt.h"

#include "engine/browse/browse.h"
#include "engine/connections/resolve.h"
#include "library/rclone.h"
#include "paths/paths.h"

namespace vfs::engine {

namespace fs = std::filesystem;

std::string cacheRoot() { return paths::join(paths::CacheRoot(), "previews"); }

std::string previewEntryName(const std::string& connection, const std::string& cleanPath,
                             int64_t size, int64_t modTimeNanos) {
  std::string text = connection;
  text.push_back('\0');
  text += cleanPath;
  text.push_back('\0');
  text += std::to_string(size);
  text.push_back('\0');
  text += std::to_string(modTimeNanos);
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 12; i++) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

void PrunePreviews() {
  std::error_code ec;
  fs::directory_iterator it(cacheRoot(), ec);
  if (ec) return;
  auto limit = fs::file_time_type::clock::now() - std::chrono::seconds(7 * 24 * 3600);
  for (const auto& entry : it) {
    std::error_code e2;
    auto mtime = fs::last_write_time(entry.path(), e2);
    if (e2) continue;
    if (mtime < limit) fs::remove_all(entry.path(), e2);
  }
}

Result<std::string> Fetch(const Context& ctx, const std::string& connection,
                          const std::string& path, int64_t maxBytes) {
  std::string p = clean(path);
  if (connection == "local") return "/" + p;
  auto loc = locate(ctx, connection, p);
  if (!loc) return loc.error();
  auto& rclone = library::Rclone::shared();
  auto st = rclone.call(ctx, "operations/stat", {{"fs", loc->remote.fs}, {"remote", loc->path}});
  if (!st) return st.error();
  const Json& item = (*st)["item"];
  if (item.is_null()) return err("object not found");
  if (item.value("IsDir", false)) return err("is a directory not a file");

  int64_t limit = maxBytes > 0 ? maxBytes : kDefaultPreviewLimit;
  int64_t size = item.value("Size", int64_t{-1});
  std::string name = p.substr(p.rfind('/') == std::string::npos ? 0 : p.rfind('/') + 1);
  if (size > limit) return err(name + " is too large to preview");

  int64_t mtimeNs = 0;
  if (auto t = parseRFC3339(item.value("ModTime", std::string())))
    mtimeNs = std::chrono::duration_cast<std::chrono::nanoseconds>(t->time_since_epoch()).count();
  std::string entry = paths::join(cacheRoot(), previewEntryName(connection, p, size, mtimeNs));
  std::string file = paths::join(entry, name);

  std::error_code ec;
  if (fs::exists(file, ec) && static_cast<int64_t>(fs::file_size(file, ec)) == size && !ec) {
    fs::last_write_time(entry, fs::file_time_type::clock::now(), ec);  // marks the entry as used
    return file;
  }
  VFS_TRY(paths::mkdirAll(entry, 0700));
  auto copied = rclone.call(ctx, "operations/copyfile",
                            {{"srcFs", loc->remote.fs},
                             {"srcRemote", loc->path},
                             {"dstFs", ":local:" + entry},
                             {"dstRemote", name}});
  if (!copied) {
    fs::remove_all(entry, ec);
    return copied.error();
  }
  return file;
}

}  // namespace vfs::engine
