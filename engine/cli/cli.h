// The command line of vantrelfs.
#pragma once

#include <string>
#include <vector>

namespace vfs::cli {

// Parses and runs one command; prints a failure once (text, or compact JSON with --json) and
// returns 1 for it, 0 otherwise.
int run(const std::vector<std::string>& args);

}  // namespace vfs::cli
