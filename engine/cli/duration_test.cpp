/*
 * Runs parseDuration over one table of accepted texts with their exact nanoseconds and one of
 * refused texts with their exact messages, then checks how ceilSeconds rounds. Both tables
 * concentrate on the edge of a signed 64-bit count, where a value must be either exact or refused,
 * never wrapped.
 */
#include "cli/duration.h"

#include <gtest/gtest.h>

namespace vfs::cli {
namespace {

using namespace std::chrono;

TEST(Duration, TheLibrarysUnitsFractionsAndSigns) {
  // Parts add up in nanoseconds, so "90m", "1h30m" and "1.5h" all give the same count. A fraction
  // may lack digits on one side of the point, as in ".5s" and "2.s", but not on both.
  struct Case {
    const char* text;
    int64_t nanos;
  } cases[] = {
      {"0", 0},
      {"-0", 0},
      {"1h", 3600'000'000'000},
      {"90m", 5400'000'000'000},
      {"1h30m", 5400'000'000'000},
      {"1.5h", 5400'000'000'000},
      {".5s", 500'000'000},
      {"2.s", 2'000'000'000},
      {"300ms", 300'000'000},
      {"1us", 1000},
      {"1\xc2\xb5s", 1000},
      {"7ns", 7},
      {"7d", 7 * 86400'000'000'000},
      {"1w", 7 * 86400'000'000'000},
      {"1w2d3h", 9 * 86400'000'000'000 + 3 * 3600'000'000'000},
      {"-1h", -3600'000'000'000},
      {"+45s", 45'000'000'000},
      // The largest duration the library holds, and the same sum reached through parts.
      {"9223372036854775807ns", INT64_MAX},
      {"2562047h47m16.854775807s", INT64_MAX},
  };
  for (const auto& c : cases) {
    auto d = parseDuration(c.text);
    // Stops at a text that was refused, since its count can't be read.
    ASSERT_TRUE(d) << c.text << ": " << d.error().message;
    EXPECT_EQ(d->count(), c.nanos) << c.text;
  }
}

TEST(Duration, RefusesBadTextAndValuesThatOverflow) {
  // Everything up to the next digit or point is taken as the unit, so "1 h" reports " h" with its
  // space. In "106751.99999d" the whole days still fit, but about 85637 seconds remain and the
  // fraction needs 86399.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "invalid duration \"\""},
      {"-", "invalid duration \"-\""},
      {"h", "invalid duration \"h\""},
      {"1h.", "invalid duration \"1h.\""},
      {"10", "invalid duration \"10\": missing unit (use ms, s, m, h, d or w)"},
      {"1h5", "invalid duration \"1h5\": missing unit (use ms, s, m, h, d or w)"},
      {"5y", "invalid duration \"5y\": unknown unit \"y\" (use ms, s, m, h, d or w)"},
      {"1 h", "invalid duration \"1 h\": unknown unit \" h\" (use ms, s, m, h, d or w)"},
      // One nanosecond past the largest, in one part and across parts.
      {"9223372036854775808ns", "invalid duration \"9223372036854775808ns\": too long"},
      {"2562047h47m16.854775808s", "invalid duration \"2562047h47m16.854775808s\": too long"},
      // Far past it: whole parts that overflow 64 bits, and ones that overflow once multiplied.
      {"99999999999999999999999999h", "invalid duration \"99999999999999999999999999h\": too long"},
      {"3000000000000000h", "invalid duration \"3000000000000000h\": too long"},
      {"2562048h", "invalid duration \"2562048h\": too long"},
      {"15251w", "invalid duration \"15251w\": too long"},
      {"106752d", "invalid duration \"106752d\": too long"},
      {"106751.99999d", "invalid duration \"106751.99999d\": too long"},
  };
  for (const auto& c : cases) {
    auto d = parseDuration(c.text);
    ASSERT_FALSE(d) << c.text << " parsed as " << d->count();
    // The full message is compared, so rewording an error in the parser means editing this table.
    EXPECT_EQ(d.error().message, c.error);
  }
}

TEST(Duration, SecondsRoundUp) {
  EXPECT_EQ(ceilSeconds(nanoseconds(0)), seconds(0));
  EXPECT_EQ(ceilSeconds(milliseconds(1)), seconds(1));
  EXPECT_EQ(ceilSeconds(milliseconds(1500)), seconds(2));
  EXPECT_EQ(ceilSeconds(hours(1)), seconds(3600));
  EXPECT_EQ(ceilSeconds(-hours(1)), seconds(-3600));
  // Rounding up would give 9223372037 seconds, more than a count of nanoseconds can hold, so the
  // result stays at the last whole second that fits.
  EXPECT_EQ(ceilSeconds(nanoseconds(INT64_MAX)), seconds(9223372036));
}

}  // namespace
}  // namespace vfs::cli
