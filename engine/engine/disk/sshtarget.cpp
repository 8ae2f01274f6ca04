/*
 * Resolves a leading "~/" against paths::home() and leaves other forms, such as "~bob/key", alone.
 */
#include "engine/disk/sshtarget.h"

#include "paths/paths.h"

namespace vfs::engine {

std::string expandHome(const std::string& path) {
  if (path.rfind("~/", 0) != 0) return path;
  std::string home = paths::home();
  // With no known home the path keeps its "~/".
  if (home.empty()) return path;
  return paths::join(home, path.substr(2));
}

}  // namespace vfs::engine
