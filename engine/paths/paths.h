// Where the engine keeps its files.
#pragma once

#include <string>

#include "base/result.h"

namespace vfs::paths {

// Lexical cleaning of a file path: doubled slashes, "." and ".." resolved, no trailing slash.
std::string cleanFilePath(const std::string& p);
std::string join(const std::string& a, const std::string& b);

// Creates a folder and its missing parents with the given mode.
Status mkdirAll(const std::string& path, unsigned mode);

// The data folder: VANTRELFS_ROOT unchanged when set, else $XDG_DATA_HOME/VantrelFS
// (~/.local/share/VantrelFS; without a home folder, under TMPDIR or /tmp).
std::string root();
// Creates the data folder (mode 0700) and returns it.
Result<std::string> ensure();
std::string connections();
std::string jobs();
std::string history();
std::string lock();
std::string settings();
std::string transfers();
std::string partials();
std::string uploads();
// Parent of the preview cache: VANTRELFS_CACHE, else $XDG_CACHE_HOME/VantrelFS.
std::string cacheRoot();
// The user's home folder (HOME; empty when unset).
std::string home();

}  // namespace vfs::paths
