/*
 * Turns a location argument into a connection id and a path by trying its forms in a fixed order.
 * Local paths are made absolute and cleaned; after a connection, the path is passed on as typed.
 */
#include "cli/location.h"

#include <cctype>
#include <unistd.h>

#include "base/strings.h"
#include "engine/connections/ids.h"
#include "paths/paths.h"
#include "store/connections.h"

namespace vfs::cli {

Result<ParsedLocation> parseLocation(const std::string& arg) {
  if (!arg.empty() && (arg[0] == '/' || arg[0] == '~' || arg[0] == '.')) {
    std::string p = arg;
    if (p[0] == '~') p = paths::home() + p.substr(1);
    if (p.empty() || p[0] != '/') {
      char buf[4096];
      std::string cwd = ::getcwd(buf, sizeof buf) ? buf : "/";
      p = cwd + "/" + p;
    }
    return ParsedLocation{engine::kLocalId, paths::cleanFilePath(p)};
  }
  // These go before the split at the first ":", which would take "rclone" as the name. For
  // "rclone:nas:x/y" the search starts after "rclone:", giving "rclone:nas" and "x/y".
  for (const char* prefix :
       {engine::kRclonePrefix, engine::kDodezazavPrefix, engine::kVantrelPrefix}) {
    std::string pre = prefix;
    if (arg.rfind(pre, 0) != 0) continue;
    auto colon = arg.find(':', pre.size());
    if (colon == std::string::npos) return ParsedLocation{arg, ""};
    return ParsedLocation{arg.substr(0, colon), arg.substr(colon + 1)};
  }
  auto colon = arg.find(':');
  if (colon == std::string::npos)
    return err(store::quote(arg) +
               ": use connection:path (or a local path starting with /, ~ or .)");
  std::string name = arg.substr(0, colon), path = arg.substr(colon + 1);
  if (name == engine::kLocalId) return ParsedLocation{engine::kLocalId, path};
  auto conns = store::connections();
  if (!conns) return conns.error();
  for (const auto& c : *conns)
    if (c.id == name || equalFold(c.name, name)) return ParsedLocation{c.id, path};
  // Nothing checks here that such a remote exists.
  return ParsedLocation{engine::kRclonePrefix + name, path};
}

}  // namespace vfs::cli
