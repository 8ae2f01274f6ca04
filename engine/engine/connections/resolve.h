// Connection resolution: from a connection id (and a path inside it) to a remote that the
// storage library child can open.
//
// The library runs as a child process, so an "opened remote" is a text the child understands,
// its fs string, plus what the child told us about it when it opened it (operations/fsinfo):
//
//   Remote r = *rootFs(ctx, "3f9a0c1d2e4b");   // r.fs == "vnt_3f9a0c1d2e4b_2:"
//   library::Rclone::shared().call(ctx, "operations/list", {{"fs", r.fs}, {"remote", "photos"}});
//
// Rules for callers (browsing, transfers, jobs, previews, administration):
// - Resolve again for every operation and don't keep fs strings across operations: the name
//   under which the child knows a saved connection changes whenever that connection's values
//   change (each change reaches the child under a new name, so a cached remote with the old
//   values is never used again).
// - Pass `fs` as the library's fs parameter and a clean path inside it as `remote`.
// - Attach macFilesFilter's result as "_filter" to every call of a copy or job run.
// - After work that may make the library write values back (a refreshed OAuth token), call
//   rcfg::collectWriteBacks so they reach the keyring, the connection or rclone.conf.
#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"

namespace vfs::engine {

// What the library reports a remote can do (operations/fsinfo "Features").
struct Features {
  bool bucketBased = false;  // the root lists buckets; a path's first segment is the bucket
  bool bucketBasedRootOK = false;
  bool isLocal = false;  // files on this computer
  bool publicLink = false;
  bool copy = false;     // server-side copy
  bool move = false;     // server-side move
  bool dirMove = false;  // server-side folder move
  bool about = false;    // usage and quota
  bool purge = false;
  bool putStream = false;  // uploads of unknown length
  bool canHaveEmptyDirectories = false;
  bool caseInsensitive = false;
};

// One opened remote.
struct Remote {
  std::string fs;  // fs string for the child: "vnt_3f9a0c1d2e4b_2:bucket", "nas:/docs", ":local:/"
  std::string
      section;  // the engine's section name: "vnt@<id>", "vantrel@…", a remote's name, ":local"
  std::string type;  // the section's backend type ("s3", "sftp", "local", …)
  std::string root;  // the library's root of the remote as fsinfo reports it
  Features features;
  std::vector<std::string> hashes;  // hash types the remote supports
  int64_t precisionNs = 0;          // modification time precision in nanoseconds
};

Features featuresFromJson(const Json& fsinfoFeatures);

// The library's section name of a connection id:
//   "local" -> ":local", "dodezazav:<i>" -> "vantrel@db-<i>", "vantrel:<s>" -> "vantrel@<s>",
//   "rclone:<r>" -> "<r>", a saved connection's id -> "vnt@<id>" (the store must know the id).
// Errors: "empty rclone remote name", the store's "no connection \"<id>\"", the sibling builders'.
Result<std::string> section(const Context& ctx, const std::string& id);

// "/a//b/./c/../d/" -> "a/b/d"; "", "/", "//", "./" -> ""; "../../x" -> "x".
std::string clean(const std::string& path);

// The root of a connection: ":local:/" for this computer, "<section>:/" for sections of type
// local, else "<section>:". The library's failure to open it passes unchanged.
Result<Remote> rootFs(const Context& ctx, const std::string& id);

struct Located {
  Remote remote;
  std::string path;    // clean path inside remote
  std::string bucket;  // the bucket of remote, empty unless it was split off
};
// The place of one item. On bucket-based connections a path "bucket/rest" (rest not empty) gives
// the remote of that bucket and rest; anything else gives the root remote and the clean path.
Result<Located> locate(const Context& ctx, const std::string& id, const std::string& path);

// Where a listing of a clean path reads, without opening anything more: on a bucket-based root
// the path's first segment is its bucket (the bucket's fs, and the rest of the path inside it);
// anywhere else the root's fs and the path.
struct ListPlace {
  std::string fs;
  std::string remote;
  std::string bucket;  // empty unless split off
};
ListPlace listPlace(const Remote& root, const std::string& cleanPath);

// A remote rooted at a folder of the connection. A path that is a file fails with
// "<path> is a file, not a folder" (the path as given).
Result<Remote> dirFs(const Context& ctx, const std::string& id, const std::string& path);

// Whether a destination keeps the file manager's ".DS_Store" files: this computer and sections of
// type local, sftp or smb; a connection that can't be resolved counts as keeping them.
bool keepsMacFiles(const std::string& id);
// True when the last element of path (trailing slashes ignored) is exactly ".DS_Store".
bool isMacOnly(const std::string& path);

// The library filter for a copy or job run to the destination: null when the destination keeps
// .DS_Store files and there are no rules; else {"FilterRule": ["- .DS_Store" (when it doesn't keep
// them), "+ <include>"…, "- <exclude>"…, "- **" (when there are includes)]}. The filter is tried on
// the library first; a bad rule fails with "filters: <reason>".
Result<Json> macFilesFilter(const Context& ctx, const std::string& destination,
                            const std::vector<std::string>& include,
                            const std::vector<std::string>& exclude);

// Adds a filter from macFilesFilter to a call's params ("_filter"); a null filter adds nothing.
Json withFilter(Json params, const Json& filter);

// Forgets every remote opened so far (tests; rcfg calls it when the library drops its cache).
void forgetOpenedRemotes();

}  // namespace vfs::engine
