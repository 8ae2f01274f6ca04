/*
 * Two groups of tests: decoding JSON members into plain fields, and formatting and parsing times.
 * The decoder tests run one shared chain of get calls over different documents and check the
 * fields and the error afterwards. The time tests are built around one instant, 1700000000 seconds
 * after the epoch, so the expected texts can be compared with each other.
 */
#include "base/json.h"

#include <ctime>

#include <gtest/gtest.h>

#include "base/timefmt.h"
#include "testsupport/run.h"

namespace vfs {
namespace {

struct Sample {
  int64_t id = 0;
  std::string name;
  bool flag = false;
  std::vector<std::string> list;
};

// The four target types choose four get overloads. A wrong type early in the chain stops the later
// ones, so each failing case below holds just one bad member.
void decodeSample(Decoder& d, Sample& s) {
  d.get("id", s.id).get("name", s.name).get("flag", s.flag).get("list", s.list);
}

TEST(Decoder, KeysMatchExactlyFirstThenWithoutCase) {
  // "Name" stands before "name" on purpose: taking the first match without regard to case would
  // give "x".
  Json j = Json::parse(R"({"ID": 7, "Name": "x", "name": "exact", "FLAG": true})");
  Sample s;
  Decoder d(j);
  decodeSample(d, s);
  ASSERT_TRUE(d.ok()) << d.error();
  EXPECT_EQ(s.id, 7);
  EXPECT_EQ(s.name, "exact");
  EXPECT_TRUE(s.flag);
}

TEST(Decoder, WrongTypesFailWithTheField) {
  // 18446744073709551615 is 2^64 - 1, a valid JSON integer that int64_t can't hold, so it must
  // fail rather than wrap to -1.
  struct Case {
    const char* json;
    const char* field;
  } cases[] = {
      {R"({"id": "5"})", "\"id\""},
      {R"({"id": 1.5})", "\"id\""},
      {R"({"id": 18446744073709551615})", "\"id\""},
      {R"({"name": 3})", "\"name\""},
      {R"({"flag": "true"})", "\"flag\""},
      {R"({"list": [1]})", "\"list\""},
  };
  for (const auto& c : cases) {
    Sample s;
    Json j = Json::parse(c.json);
    Decoder d(j);
    decodeSample(d, s);
    EXPECT_FALSE(d.ok()) << c.json;
    EXPECT_NE(d.error().find(c.field), std::string::npos) << d.error();
  }
}

TEST(Decoder, NullAndAbsentKeepZeroValues) {
  Json j = Json::parse(R"({"id": null, "unknown": 1})");
  Sample s;
  Decoder d(j);
  decodeSample(d, s);
  EXPECT_TRUE(d.ok());
  EXPECT_EQ(s.id, 0);
  EXPECT_TRUE(s.list.empty());
}

TEST(TimeFormat, UTCDropsTrailingZeros) {
  using namespace std::chrono;
  SysTime t = SysTime(seconds(1700000000));
  EXPECT_EQ(formatUTC(t), "2023-11-14T22:13:20Z");
  // 120 ms prints as .12, while 5 ns needs all nine digits because its zeros are leading ones.
  EXPECT_EQ(formatUTC(t + milliseconds(120)), "2023-11-14T22:13:20.12Z");
  EXPECT_EQ(formatUTC(t + duration_cast<SysTime::duration>(nanoseconds(5))),
            "2023-11-14T22:13:20.000000005Z");
}

TEST(TimeFormat, LocalTimeCarriesItsZoneAndTimesBeforeTheEpochKeepTheirFraction) {
  using namespace std::chrono;
  const SysTime t = SysTime(seconds(1700000000)) + milliseconds(120);
  struct {
    // POSIX zone strings count hours west of UTC as positive, so "CET-1" is one hour ahead and
    // "<-0530>5:30" is behind.
    const char* zone;
    const char* local;
    const char* shortLocal;
  } cases[] = {
      {"UTC0", "2023-11-14T22:13:20.12Z", "2023-11-14 22:13"},
      {"CET-1", "2023-11-14T23:13:20.12+01:00", "2023-11-14 23:13"},
      {"<-0530>5:30", "2023-11-14T16:43:20.12-05:30", "2023-11-14 16:43"},
  };
  for (const auto& c : cases) {
    {
      // The inner block ends tz's life before the second tzset, so the C library rereads TZ after
      // the destructor has run.
      test::ScopedEnv tz("TZ", c.zone);
      ::tzset();
      EXPECT_EQ(formatLocal(t), c.local) << c.zone;
      EXPECT_EQ(formatShortLocal(t), c.shortLocal) << c.zone;
    }
    ::tzset();
  }
  // Half a second before the epoch is second -1 plus .5; rounding towards zero would give second 0
  // and a negative fraction.
  EXPECT_EQ(formatUTC(SysTime(milliseconds(-500))), "1969-12-31T23:59:59.5Z");
}

TEST(TimeFormat, ParsesWithAndWithoutFractionAndOffsets) {
  using namespace std::chrono;
  auto a = parseRFC3339("2023-11-14T22:13:20Z");
  auto b = parseRFC3339("2023-11-14T23:13:20.5+01:00");
  ASSERT_TRUE(a && b);
  // 23:13:20.5 at +01:00 is 22:13:20.5 in UTC, half a second after a.
  EXPECT_EQ(duration_cast<milliseconds>(*b - *a).count(), 500);
  for (const char* bad :
       {"2023-11-14 22:13:20Z", "2023-11-14T22:13:20", "2023-13-14T22:13:20Z", "x"})
    EXPECT_FALSE(parseRFC3339(bad)) << bad;
}

}  // namespace
}  // namespace vfs
