// Engine initialisation: puts the storage library into the state every command needs.
#pragma once

#include <string>

namespace vfs::engine {

// Library settings (prompts off, 8 checkers, 4 transfers, NOTICE or INFO logging, fast listing
// unless noFastList), and the rclone.conf path from VANTRELFS_RCLONE_CONFIG. Never fails; the
// library child itself starts on first use.
void init(bool verbose);

// The rclone.conf path set by VANTRELFS_RCLONE_CONFIG (empty: the library's default).
std::string rcloneConfigOverride();

}  // namespace vfs::engine
