// Resumable uploads from this computer to an S3 connection: one multipart upload per file, its
// record under uploads/ keyed by connection, bucket and key; a later run lists the stored parts
// and sends only the missing ones.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "engine/transfers/resumelog.h"

namespace vfs::engine {

// Uploads the local file to dstPath (bucket and key) of an S3 connection, continuing the upload
// an earlier run left when the file is unchanged; name is the file's name in the progress.
Status resumableUpload(const CopyRun& run, const std::string& local,
                       const std::string& dstConnection, const std::string& dstPath,
                       const std::string& name);

// Upload layout: the part size keeps every upload within 10,000 parts, at least 16 MiB, whole MiB.
int64_t uploadPartSize(int64_t size);
int64_t partLen(int64_t size, int64_t partSize, int number);  // number from 1
int partCount(int64_t size, int64_t partSize);
// The "mtime" metadata of an upload: seconds since the epoch, fraction without trailing zeros.
std::string mtimeText(int64_t ns);
// Content type by the key's extension; application/octet-stream when unknown.
std::string contentTypeOf(const std::string& key);

}  // namespace vfs::engine
