// What the resumable runs of one copy share: the log of what its runs left behind (partial files,
// multipart uploads) and the record files that say what each belongs to.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/context.h"

namespace vfs::engine {

struct ResumeLog {
  struct Upload {
    std::string connection, bucket, key, uploadId;
  };
  std::mutex mu;
  std::map<std::string, std::string> partials;  // partial file -> its record
  std::map<std::string, Upload> uploads;        // upload record -> the upload
};

// What one copy run carries to its files.
struct CopyRun {
  const Context& ctx;
  std::string group;               // stats group of the transfer
  std::shared_ptr<ResumeLog> log;  // may be null
};

// The record file of a key in a folder: <folder>/<sha1 hex of key>.json.
std::string recordFile(const std::string& folder, const std::string& key);

}  // namespace vfs::engine
