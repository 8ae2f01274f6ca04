// Resumable copies of large files between this computer and a remote. A download to this
// computer goes into "<destination>.vantrelfs-partial" and continues by a ranged read of the
// library child; an upload from this computer to an S3 connection is a multipart upload whose
// stored parts are kept and whose missing parts are sent. Small records under the data folder
// (partials/, uploads/) say what a partial file or an upload belongs to, so a later run (even of
// another engine process) continues it. Each copy transfer keeps a ResumeLog of what its runs in
// this process left behind; cancelling the transfer discards that.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"
#include "engine/resolve.h"

namespace vfs::engine {

// Files of at least this size take the resumable path.
inline constexpr int64_t kResumeThreshold = int64_t(32) << 20;

struct ResumeLog {
    struct Upload {
        std::string connection, bucket, key, uploadId;
    };
    std::mutex mu;
    std::map<std::string, std::string> partials;  // partial file -> its record
    std::map<std::string, Upload> uploads;        // upload record -> the upload
};

// Deletes every partial file and aborts every multipart upload the log names (failures are
// ignored; the aborts share one 30 s time-out), and empties the log. Slow: run it on its own task.
void discard(const std::shared_ptr<ResumeLog>& log);

// What one copy run carries to its files.
struct CopyRun {
    const Context& ctx;
    std::string group;                // stats group of the transfer
    std::shared_ptr<ResumeLog> log;   // may be null
};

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
Result<bool> resumableCopy(const CopyRun& run, const FileEnd& src, const SourceFile& f, const std::string& dstConnection,
                           const std::string& dstPath, const FileEnd& dst);

// A folder tree copied file by file, at most 4 files at once: empty folders made first, each
// file offered to resumableCopy, the others copied by the library. filter: the copy's filter.
Status copyDirResumable(const CopyRun& run, const Remote& srcDir, const std::string& dstConnection,
                        const std::string& dstPath, const Remote& dstDir, const Json& filter);

// Upload layout: the part size keeps every upload within 10,000 parts, at least 16 MiB, whole MiB.
int64_t uploadPartSize(int64_t size);
int64_t partLen(int64_t size, int64_t partSize, int number);  // number from 1
int partCount(int64_t size, int64_t partSize);
// The "mtime" metadata of an upload: seconds since the epoch, fraction without trailing zeros.
std::string mtimeText(int64_t ns);
// Content type by the key's extension; application/octet-stream when unknown.
std::string contentTypeOf(const std::string& key);

// The record file of a key in a folder: <folder>/<sha1 hex of key>.json.
std::string recordFile(const std::string& folder, const std::string& key);

}  // namespace vfs::engine
