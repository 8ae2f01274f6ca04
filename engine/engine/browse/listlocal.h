// This computer's folders read by the engine itself: the directory's entries with each file's
// status, giving the records the library's local backend gives for the same folder (its names,
// sizes, modification times, folders and files; symbolic links and special files left out as
// it leaves them out by default; hidden files listed), without a round trip through the child.
#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "base/result.h"
#include "engine/browse/entries.h"

namespace vfs::engine {

// The entries of the folder at a clean path of this computer (no leading "/"), in the order the
// file system gives them. The read runs on a thread of its own; a cancelled context ends the wait
// at once. Failures read as the library's: "directory not found", and for a folder that can't
// be read "failed to open directory \"<path>\": open /<path>: <reason>".
Result<std::vector<Entry>> readLocalFolder(const Context& ctx, const std::string& path);

}  // namespace vfs::engine
