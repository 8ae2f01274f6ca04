// The engine's own log lines on standard error, in the storage library's format
// ("2024/03/07 14:05:09 ERROR : <message>"). Never pass a secret value.
#pragma once

#include <string>

namespace vfs {

void logError(const std::string& message);

}  // namespace vfs
