// Reading one file through the library's own file server (--rc-serve) into a descriptor.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "base/context.h"
#include "base/result.h"

namespace vfs::library {

struct ServedRead {
  std::string fs;      // the library's name of the file system
  std::string remote;  // the file's path in it
  int fd = -1;         // where the bytes go, as they arrive
  int64_t offset = 0;  // above 0: a ranged request for the bytes from there on
  // The most bytes written: the first byte past it stops the read (the outcome says so).
  int64_t most = std::numeric_limits<int64_t>::max();
  // Told the answer's status before its first byte is written (for an empty answer, once it has
  // ended): 0 takes the answer, -1 refuses it (its body is then the failure's text), any other
  // value is an errno that fails the read as a failed write would.
  std::function<int(long status)> onStatus;
  std::function<void(int64_t bytes)> onWritten;  // after each piece written
};

struct ServedOutcome {
  int64_t written = 0;  // bytes written to fd
  bool over = false;    // the file holds more than `most`; the read stopped there
  int writeErrno = 0;   // writing to fd failed; the caller words it for its file
};

// Errors: a cancelled context, "<reading>: <the transfer's failure>", and the library's own text
// for a refused answer.
Result<ServedOutcome> readServed(const Context& ctx, const ServedRead& read,
                                 const std::string& reading);

}  // namespace vfs::library
