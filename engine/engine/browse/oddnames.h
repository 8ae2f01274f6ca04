// Names that aren't valid UTF-8.
//
// The library's replies carry every byte that isn't part of valid UTF-8 as U+FFFD, and its
// requests can't carry such bytes at all: a file listed as "bad\uFFFDname" can't be named back
// to it, so a lookup by that name finds nothing. Its filters can reach it: a U+FFFD in a rule
// matches one such byte. An item whose own name reads with U+FFFD is therefore reached through
// its parent folder with a filter that selects only it (a folder with everything in it). Two
// names of one folder that read the same can't be told apart that way: they fail clearly.
// Files of this computer are renamed by the engine itself, which sees the bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"
#include "base/utf8.h"
#include "engine/connections/resolve.h"

namespace vfs::engine {

// The library's glob rule that matches exactly this name ("*", "?", "[", "]", "{", "}" and "\"
// escaped).
std::string globEscape(std::string_view name);

// One item reached through its parent folder.
struct OddItem {
  std::string parent;  // clean path of its folder in the connection
  std::string name;    // its name as listed
  bool isDir = false;
  Remote parentDir;  // the folder as a remote of its own
  Json rules;        // filter rules selecting the item (and for a folder, all below it)
};

// Nothing when the item's name can be passed to the library as it is (no U+FFFD in it). Errors:
// "<path>: not found", "<path>: <n> items of its folder have names that read the same …", and
// "<path>: the folder holding it has a name that isn't valid UTF-8 …".
Result<std::optional<OddItem>> findOddItem(const Context& ctx, const std::string& connection,
                                           const std::string& path);

// The "_filter" of a call on the item's parent folder: the rules of `base` (a filter from
// macFilesFilter, possibly null) first, then the item's.
Json oddFilter(const OddItem& item, const Json& base);

// Deletes the item (a folder with everything in it).
Status deleteOdd(const Context& ctx, const OddItem& item);

// The path of the file system (its stored bytes) of a clean path of this computer as listed: each
// segment that may be encoded (U+FFFD, the library's quoting and symbols) is matched against the
// listed names of its folder; "/" + path when none may be. A segment that matches nothing fails
// with "/<path>: not found".
Result<std::string> rawLocalPath(const std::string& path);

}  // namespace vfs::engine
