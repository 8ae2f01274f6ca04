// The library child's log: one JSON record per line (it runs with --use-json-log), written to
// the engine's standard error as lines of the library's usual format.
#pragma once

#include <string>

namespace vfs::library {

// One record as "2026/12/17 09:35:42 INFO  : <object>: <message>" with its newline, control
// characters escaped; a line that isn't a record is escaped as it is.
std::string libraryLogLine(const std::string& record);

}  // namespace vfs::library
