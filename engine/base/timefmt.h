// Times as RFC 3339 text.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vfs {

using SysTime = std::chrono::system_clock::time_point;

// UTC with "Z" and up to nine fractional digits, trailing zeros dropped.
std::string formatUTC(SysTime t);
// Local time with its numeric offset, same fraction rule.
std::string formatLocal(SysTime t);
// Parses RFC 3339 (with or without fraction, "Z" or an offset); nothing on a malformed text.
std::optional<SysTime> parseRFC3339(const std::string& text);
// "2024-03-07 14:05" in the local zone.
std::string formatShortLocal(SysTime t);

}  // namespace vfs
