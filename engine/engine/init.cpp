#include "engine/init.h"

#include <cstdlib>

#include "library/rclone.h"
#include "rcfg/storage.h"
#include "store/files.h"

namespace vfs::engine {

void init(bool verbose) {
  library::Options opts;
  opts.verbose = verbose;
  opts.fastList = !store::loadSettings().noFastList;
  library::Rclone::shared().configure(opts);
  // Last: the library sees saved connections and sibling sections beside the user's remotes.
  rcfg::install(rcloneConfigOverride());
}

std::string rcloneConfigOverride() {
  const char* v = std::getenv("VANTRELFS_RCLONE_CONFIG");
  return v ? v : "";
}

}  // namespace vfs::engine
