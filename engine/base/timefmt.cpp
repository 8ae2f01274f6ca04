/*
 * Converts between system clock times and RFC 3339 text. The formatting functions share one path:
 * fields splits a time into calendar fields and nanoseconds, stamp prints the fields, and fraction
 * adds the rest where it is wanted. parseRFC3339 goes the other way, checking the text from left
 * to right before it computes a time.
 */
#include "base/timefmt.h"

#include <cstdio>
#include <ctime>

namespace vfs {

namespace {

// Expects 0 to 999999999. Zero returns early, so the trimming stops at a nonzero digit: 500000000
// becomes ".5".
std::string fraction(int64_t nanos) {
  if (nanos == 0) return "";
  char buf[16];
  std::snprintf(buf, sizeof buf, ".%09lld", static_cast<long long>(nanos));
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  return s;
}

// The calendar fields of a time (in UTC or in local time) and its nanoseconds within the second.
struct Fields {
  struct tm tm {};
  int64_t nanos = 0;
};

Fields fields(SysTime t, bool local) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  auto secs = static_cast<time_t>(ns / 1000000000);
  Fields f;
  f.nanos = ns % 1000000000;
  // Division truncates toward zero, so half a second before the epoch gives secs 0 and nanos
  // -500000000; borrowing a second makes that -1 and 500000000.
  if (f.nanos < 0) {
    f.nanos += 1000000000;
    secs -= 1;
  }
  if (local) {
    localtime_r(&secs, &f.tm);
  } else {
    gmtime_r(&secs, &f.tm);
  }
  return f;
}

// The result must fit in 32 bytes with its terminator, or strftime leaves the buffer's contents
// unspecified.
std::string stamp(const struct tm& tm, const char* format) {
  char buf[32];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

}  // namespace

std::string formatUTC(SysTime t) {
  Fields f = fields(t, false);
  return stamp(f.tm, "%Y-%m-%dT%H:%M:%S") + fraction(f.nanos) + "Z";
}

std::string formatLocal(SysTime t) {
  Fields f = fields(t, true);
  std::string text = stamp(f.tm, "%Y-%m-%dT%H:%M:%S") + fraction(f.nanos);
  long off = f.tm.tm_gmtoff;
  if (off == 0) return text + "Z";
  char zone[32];
  char sign = off < 0 ? '-' : '+';
  // The sign is taken off before dividing, so -12600 prints as "-03:30" and the minutes carry no
  // sign of their own.
  if (off < 0) off = -off;
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", sign, off / 3600, (off % 3600) / 60);
  return text + zone;
}

std::string formatShortLocal(SysTime t) { return stamp(fields(t, true).tm, "%Y-%m-%d %H:%M"); }

std::optional<SysTime> parseRFC3339(const std::string& s) {
  int Y, M, D, h, m, sec;
  // 19 characters of date and time plus at least one for the zone; the fixed indexes below rely on
  // it.
  if (s.size() < 20) return std::nullopt;
  if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &Y, &M, &D, &h, &m, &sec) != 6)
    return std::nullopt;
  // %2d also accepts a single digit, so the separators must stand at their exact positions.
  if (s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != 't') || s[13] != ':' || s[16] != ':')
    return std::nullopt;
  size_t i = 19;
  int64_t nanos = 0;
  if (i < s.size() && s[i] == '.') {
    i++;
    int digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      // Digits after the ninth are skipped, not rounded.
      if (digits < 9) {
        nanos = nanos * 10 + (s[i] - '0');
        digits++;
      }
      i++;
    }
    if (digits == 0) return std::nullopt;
    // Scales to nanoseconds: ".5" gives 5, then eight multiplications make 500000000.
    for (int k = digits; k < 9; k++) nanos *= 10;
  }
  long offset = 0;
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
    i++;
  } else if (i + 6 == s.size() && (s[i] == '+' || s[i] == '-') && s[i + 3] == ':') {
    int oh, om;
    if (std::sscanf(s.c_str() + i + 1, "%2d:%2d", &oh, &om) != 2) return std::nullopt;
    offset = (oh * 3600L + om * 60L) * (s[i] == '-' ? -1 : 1);
    i += 6;
  } else {
    return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  if (M < 1 || M > 12 || D < 1 || D > 31 || h > 23 || m > 59 || sec > 60) return std::nullopt;
  struct tm tm {};
  tm.tm_year = Y - 1900;
  tm.tm_mon = M - 1;
  tm.tm_mday = D;
  tm.tm_hour = h;
  tm.tm_min = m;
  tm.tm_sec = sec;
  // timegm reads the fields as UTC, so the offset is subtracted: 14:05+02:00 is 12:05 UTC. Second
  // 60 carries into the next minute.
  time_t secs = timegm(&tm) - offset;
  return SysTime(std::chrono::duration_cast<SysTime::duration>(std::chrono::seconds(secs) +
                                                               std::chrono::nanoseconds(nanos)));
}

}  // namespace vfs
