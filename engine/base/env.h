// Settings read from the environment.
#pragma once

#include <cstdlib>

namespace vfs {

// A time limit in whole seconds from the environment variable `name` (1 to 3600), or `fallback`
// when it is unset, empty or anything else.
inline int secondsFromEnv(const char* name, int fallback) {
  const char* v = std::getenv(name);
  if (v && *v) {
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    if (end && *end == '\0' && n > 0 && n <= 3600) return static_cast<int>(n);
  }
  return fallback;
}

}  // namespace vfs
