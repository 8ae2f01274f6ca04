// Disk tools: volumes, the sweep of caches and leftovers in the home folder, home folder usage,
// and moving sweep items to the Trash on an SFTP host. Every measurement is a POSIX shell script
// run through a connection's script runner and parsed from its text output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"
#include "engine/disk/sshrun.h"

namespace vfs::engine {

struct Volume {
  std::string name;  // "Startup Disk", "Root", or the last element of the mount point
  std::string mount;
  int64_t total = 0;  // bytes
  int64_t used = 0;   // total - free
  int64_t free = 0;
};

struct SweepItem {
  std::string path;  // absolute, on the measured host
  int64_t bytes = 0;
  // "<device>:<inode>" of the item as the host's `stat` saw it during the sweep (the item itself,
  // never what a link points at); empty when unknown. A move checks it before touching the item.
  std::string fileId;
};

struct SweepCategory {
  std::string id, title, detail, safety;  // safety: "safe", "review" or "info"
  std::string os;                         // the `uname -s` name it applies to
  std::vector<std::string> folders;       // relative to the home folder
  bool children = false;                  // true: the folders' entries are the items
};

struct SweepResult {
  const SweepCategory* category = nullptr;
  int64_t bytes = 0;
  std::vector<SweepItem> items;  // largest first
};

struct Sweep {
  std::string os, home;
  std::string trash;  // the home Trash measured ($XDG_DATA_HOME/Trash), absolute; "" on macOS
  std::vector<SweepResult> categories;
};

// The fixed table, macOS rows first, then Linux.
const std::vector<SweepCategory>& sweepCategories();

std::string volumesScript();
std::string sweepScript();
std::string homeScript();
// The move-to-Trash script for paths already checked by sweepAllowed. Before each move the
// script checks that no folder between the home folder and the item is a link and, where
// fileIds (parallel to paths) gives one, that the item is still the file the sweep saw; an item
// that fails either is skipped ("SKIP", a tab, the reason, a tab, the path).
std::string trashScript(const std::string& os, const std::string& home,
                        const std::vector<std::string>& paths,
                        const std::vector<std::string>& fileIds = {});

// The reasons a move skips an item.
extern const char* const kSkipLinked;   // a folder between the home folder and it is a link
extern const char* const kSkipChanged;  // it isn't the file the sweep measured

std::vector<Volume> parseDF(const std::string& output);
Sweep parseSweep(const std::string& output);
std::vector<SweepItem> parseHome(const std::string& output);

// Whether the sweep offers this path for the Trash on a host of that system and home folder.
bool sweepAllowed(const std::string& os, const std::string& home, const std::string& path);

// The methods' operations, each through the connection's runner.
Result<std::vector<Volume>> volumes(const Context& ctx, const std::string& connection);
Result<Sweep> runSweep(const Context& ctx, const std::string& connection);
Result<std::vector<SweepItem>> homeUsage(const Context& ctx, const std::string& connection);
Status trashRemote(const Context& ctx, const std::string& connection,
                   const std::vector<std::string>& paths,
                   const std::vector<std::string>& fileIds = {});

// The same operations over a given runner (tests, and hosts reached another way).
Result<std::vector<Volume>> volumes(const Context& ctx, const ScriptRunner& run);
Result<Sweep> runSweep(const Context& ctx, const ScriptRunner& run);
Result<std::vector<SweepItem>> homeUsage(const Context& ctx, const ScriptRunner& run);
Status trashOnHost(const Context& ctx, const ScriptRunner& run,
                   const std::vector<std::string>& paths,
                   const std::vector<std::string>& fileIds = {});

Json toJson(const Volume& v);
Json toJson(const SweepItem& i);
Json toJson(const Sweep& s);

}  // namespace vfs::engine
