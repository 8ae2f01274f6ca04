// The engine's own log lines on standard error, in the storage library's format
// ("2024/03/07 14:05:09 ERROR : <message>"). Never pass a secret value.
#pragma once

#include <string>

namespace vfs {

// Control characters (line breaks, escapes, C1 controls) written as \n, \r, \t or \xHH, so that
// text from outside (a file or connection name) can't start a line of its own or steer a terminal.
std::string escapeControls(const std::string& text);

// One line; the message's control characters are escaped.
void logError(const std::string& message);

}  // namespace vfs
