// Resumable copies of large files between this computer and a remote. A download to this
// computer goes into "<destination>.vantrelfs-partial" and continues by a ranged read of the
// library child; an upload from this computer to an S3 connection is a multipart upload whose
// stored parts are kept and whose missing parts are sent. Small records under the data folder
// (partials/, uploads/) say what a partial file or an upload belongs to, so a later run (even of
// another engine process) continues it. Each copy transfer keeps a ResumeLog of what its runs in
// this process left behind; cancelling the transfer discards that.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"
#include "engine/connections/resolve.h"
#include "engine/transfers/resumelog.h"

namespace vfs::engine {

// Files of at least this size take the resumable path.
inline constexpr int64_t kResumeThreshold = int64_t(32) << 20;

// Deletes every partial file and aborts every multipart upload the log names (failures are
// ignored; the aborts share one 30 s time-out), and empties the log. Slow: run it on its own task.
void discard(const std::shared_ptr<ResumeLog>& log);

// One end of a file copy: the remote and the clean path in it.
struct FileEnd {
  Remote remote;
  std::string path;
};

// A source file as the library reports it.
struct SourceFile {
  int64_t size = 0;
  int64_t modTimeNs = 0;
};
// operations/stat of a file; nothing when it doesn't exist.
Result<std::optional<SourceFile>> statFile(const Context& ctx, const FileEnd& f);

// Whether a folder copy between these ends goes file by file through resumableCopy.
bool resumes(const Remote& src, const Remote& dst);

// Offers one file copy to the resumable paths. true: handled (copied, continued, or skipped
// because the destination already matches). dstPath is the destination's path in its
// connection (bucket and key for S3).
Result<bool> resumableCopy(const CopyRun& run, const FileEnd& src, const SourceFile& f,
                           const std::string& dstConnection, const std::string& dstPath,
                           const FileEnd& dst);

// A folder tree copied file by file, at most 4 files at once: empty folders made first, each
// file offered to resumableCopy, the others copied by the library. filter: the copy's filter.
Status copyDirResumable(const CopyRun& run, const Remote& srcDir, const std::string& dstConnection,
                        const std::string& dstPath, const Remote& dstDir, const Json& filter);

}  // namespace vfs::engine
