#include "base/log.h"

#include <cstdio>
#include <ctime>

namespace vfs {

void logError(const std::string& message) {
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    ::localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &tm);
    // One write per line, so lines of concurrent tasks don't interleave.
    std::string line = std::string(stamp) + " ERROR : " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace vfs
