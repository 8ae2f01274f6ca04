#include "cli/duration.h"

#include <cstdint>
#include <limits>

namespace vfs::cli {

namespace {

constexpr uint64_t kMax = uint64_t(std::numeric_limits<int64_t>::max());

struct Unit {
  const char* name;
  uint64_t nanos;
};
constexpr Unit kUnits[] = {
    {"ns", 1},
    {"us", 1000},
    {"\xc2\xb5s", 1000},  // micro sign
    {"\xce\xbcs", 1000},  // Greek mu
    {"ms", 1000000},
    {"s", 1000000000},
    {"m", 60ull * 1000000000},
    {"h", 3600ull * 1000000000},
    {"d", 86400ull * 1000000000},
    {"w", 7ull * 86400 * 1000000000},
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Result<std::chrono::nanoseconds> parseDuration(const std::string& text) {
  auto invalid = [&](const std::string& why) {
    return err("invalid duration \"" + text + "\"" + (why.empty() ? "" : ": " + why));
  };
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (text.compare(i, std::string::npos, "0") == 0) return std::chrono::nanoseconds(0);
  if (i == text.size()) return invalid("");
  uint64_t total = 0;
  while (i < text.size()) {
    // The whole part; once it passes the largest duration the value can only be too long.
    uint64_t whole = 0;
    bool tooLong = false;
    size_t start = i;
    for (; i < text.size() && isDigit(text[i]); i++) {
      uint64_t digit = uint64_t(text[i] - '0');
      if (whole > (kMax - digit) / 10) tooLong = true;
      if (!tooLong) whole = whole * 10 + digit;
    }
    bool hadWhole = i > start;
    // The fraction: digits beyond what 64 bits can scale are too small to matter.
    uint64_t frac = 0, scale = 1;
    bool hadFrac = false;
    if (i < text.size() && text[i] == '.') {
      i++;
      start = i;
      for (; i < text.size() && isDigit(text[i]); i++) {
        if (scale <= std::numeric_limits<uint64_t>::max() / 10 / 10) {
          frac = frac * 10 + uint64_t(text[i] - '0');
          scale *= 10;
        }
      }
      hadFrac = i > start;
    }
    if (!hadWhole && !hadFrac) return invalid("");
    start = i;
    while (i < text.size() && text[i] != '.' && !isDigit(text[i])) i++;
    std::string unitName = text.substr(start, i - start);
    if (unitName.empty()) return invalid("missing unit (use ms, s, m, h, d or w)");
    const Unit* unit = nullptr;
    for (const auto& u : kUnits)
      if (unitName == u.name) unit = &u;
    if (!unit) return invalid("unknown unit \"" + unitName + "\" (use ms, s, m, h, d or w)");
    if (tooLong || whole > kMax / unit->nanos) return invalid("too long");
    uint64_t value = whole * unit->nanos;
    if (frac > 0) {
      // frac/scale of a unit; long double keeps the 64 bits of the larger units exact enough.
      long double part = static_cast<long double>(frac) * static_cast<long double>(unit->nanos) /
                         static_cast<long double>(scale);
      if (part > static_cast<long double>(kMax - value)) return invalid("too long");
      value += static_cast<uint64_t>(part);
    }
    if (value > kMax - total) return invalid("too long");
    total += value;
  }
  int64_t signedTotal = static_cast<int64_t>(total);
  return std::chrono::nanoseconds(negative ? -signedTotal : signedTotal);
}

std::chrono::seconds ceilSeconds(std::chrono::nanoseconds d) {
  auto up = std::chrono::ceil<std::chrono::seconds>(d);
  // Within the last second of the largest duration, rounding up would leave the library's range.
  auto largest = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::nanoseconds::max());
  return up > largest ? largest : up;
}

}  // namespace vfs::cli
