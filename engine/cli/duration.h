// Durations given on the command line, written the way the storage library writes its own
// flags: decimal numbers, each with an optional fraction and a unit, optionally signed
// ("1h30m", "1.5h", "90s", "300ms", "7d", "1w", "-1h"); "0" alone needs no unit.
#pragma once

#include <chrono>
#include <string>

#include "base/result.h"

namespace vfs::cli {

// The duration; a value beyond what the library's durations hold (about 292 years) is refused
// rather than wrapped around.
Result<std::chrono::nanoseconds> parseDuration(const std::string& text);

// Whole seconds, rounded up so that a positive duration never becomes zero, and never past the
// largest duration.
std::chrono::seconds ceilSeconds(std::chrono::nanoseconds d);

}  // namespace vfs::cli
