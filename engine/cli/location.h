// Location arguments of terminal commands: "connection:path", or a path of this computer.
#pragma once

#include <string>

#include "base/result.h"

namespace vfs::cli {

struct ParsedLocation {
  std::string connection;
  std::string path;
};

// "/x", "~/x" and "./x" are paths of this computer; "rclone:r:p", "vantrel:s:p", "dodezazav:i:p"
// name those connections; otherwise the part before the first ":" is "local", a saved
// connection's id or name (names without regard to case), else an rclone.conf remote.
Result<ParsedLocation> parseLocation(const std::string& arg);

}  // namespace vfs::cli
