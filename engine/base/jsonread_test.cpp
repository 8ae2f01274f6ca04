/*
 * Reads one document holding a member of each JSON type, first with the matching reader and then
 * with the others, which must give their fallback. Values that aren't objects are tried last.
 */
#include "base/jsonread.h"

#include <gtest/gtest.h>

namespace vfs {
namespace {

TEST(JsonRead, MembersOfTheWrongTypeReadAsTheFallback) {
  Json j =
      Json::parse(R"({"s": "x", "i": 7, "f": 2.9, "neg": -2.9, "b": true, "no": false, "n": null,
                             "a": ["p", 1, "q"], "m": {"k": "v", "x": 1}})");
  EXPECT_EQ(jsonText(j, "s"), "x");
  EXPECT_EQ(jsonInt(j, "i"), 7);
  EXPECT_EQ(jsonInt(j, "f"), 2);
  EXPECT_EQ(jsonInt(j, "neg"), -2);
  EXPECT_DOUBLE_EQ(jsonReal(j, "f"), 2.9);
  EXPECT_DOUBLE_EQ(jsonReal(j, "i"), 7.0);
  EXPECT_TRUE(jsonFlag(j, "b"));
  EXPECT_FALSE(jsonFlag(j, "no"));
  EXPECT_EQ(jsonTexts(j, "a"), (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(jsonTextMap(j, "m"), (std::map<std::string, std::string>{{"k", "v"}}));

  // Each reader skips only the key of its own type. "f" and "neg" are left out because jsonInt
  // accepts them as numbers.
  for (const char* key : {"s", "i", "b", "n", "a", "m", "missing"}) {
    SCOPED_TRACE(key);
    if (std::string(key) != "s") EXPECT_EQ(jsonText(j, key), "");
    // -1 rather than the default 0 shows that the caller's fallback comes back.
    if (std::string(key) != "i") EXPECT_EQ(jsonInt(j, key, -1), -1);
    if (std::string(key) != "b") EXPECT_FALSE(jsonFlag(j, key));
    if (std::string(key) != "a") EXPECT_TRUE(jsonTexts(j, key).empty());
    if (std::string(key) != "m") EXPECT_TRUE(jsonTextMap(j, key).empty());
  }
  // Not an object at all.
  for (const Json& other : {Json(), Json::array({1}), Json("s"), Json(3)}) {
    EXPECT_EQ(jsonText(other, "s"), "");
    EXPECT_EQ(jsonInt(other, "i", 5), 5);
    EXPECT_FALSE(jsonFlag(other, "b"));
  }
}

}  // namespace
}  // namespace vfs
