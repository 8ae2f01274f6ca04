// On-the-fly remotes: a backend and all its option values inline in one fs string, so that the
// library can open a remote no section describes (trying a connection form before it is saved).
#pragma once

#include <map>
#include <string>

#include "base/context.h"
#include "base/result.h"

namespace vfs::engine {

// ":<prefix>,<key>='<value>',…:" with keys in byte order, "'" doubled inside values, password
// options obscured and empty values written as ''. The library's backend lookup and obscuring
// errors pass through.
Result<std::string> onTheFly(const Context& ctx, const std::string& backend,
                             const std::map<std::string, std::string>& values);

// The user's home folder, lexically cleaned; fallback when there is none.
std::string userHome(const std::string& fallback);
// The path of rclone.conf in use.
std::string rcloneConfPath();

}  // namespace vfs::engine
