#include "engine/connections/s3access.h"

#include "engine/connections/resolve.h"
#include "rcfg/storage.h"
#include "s3admin/bucket.h"

namespace vfs::engine {

Result<s3admin::SectionGetter> sectionGetter(const Context& ctx, const std::string& connection) {
  auto name = section(ctx, connection);
  if (!name) return name.error();
  std::string sec = *name;
  return s3admin::SectionGetter(
      [sec](const std::string& key) { return rcfg::getValue(sec, key).value_or(""); });
}

Result<s3admin::Client> s3Client(const Context& ctx, const std::string& connection,
                                 const std::string& bucket) {
  if (connection == "local") return err("this computer isn't an S3 connection");
  auto get = sectionGetter(ctx, connection);
  if (!get) return get.error();
  auto c = s3admin::clientFromSection(*get);
  if (!c) return c.error();
  if (bucket.empty()) return c;
  return s3admin::forBucket(ctx, *c, bucket);
}

std::pair<std::string, std::string> splitBucket(const std::string& path) {
  std::string p = clean(path);
  size_t slash = p.find('/');
  if (slash == std::string::npos) return {p, ""};
  return {p.substr(0, slash), p.substr(slash + 1)};
}

}  // namespace vfs::engine
