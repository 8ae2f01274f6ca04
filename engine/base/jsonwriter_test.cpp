/*
 * Checks the writer against the library's own dump, byte for byte. A recursive helper turns each
 * document into writer calls, handing over whole subtrees at a chosen depth, so piecewise and
 * embedded writing must agree. A second test empties the output between calls and compares the
 * joined pieces.
 */
#include "base/jsonwriter.h"

#include <gtest/gtest.h>

namespace vfs {
namespace {

// Writes a document through the writer's calls; objects at depth `embedAt` go in whole.
void replay(JsonWriter& w, const Json& j, int depth, int embedAt) {
  // The root is depth 0, so -1 never matches and every container is written piece by piece.
  if (depth == embedAt) {
    w.value(j);
    return;
  }
  if (j.is_object()) {
    w.beginObject();
    for (auto it = j.begin(); it != j.end(); ++it) {
      w.key(it.key());
      replay(w, it.value(), depth + 1, embedAt);
    }
    w.endObject();
  } else if (j.is_array()) {
    w.beginArray();
    for (const auto& v : j) replay(w, v, depth + 1, embedAt);
    w.endArray();
  } else if (j.is_string()) {
    w.value(j.get_ref<const std::string&>());
  } else if (j.is_boolean()) {
    w.value(j.get<bool>());
  } else if (j.is_number_integer()) {
    w.value(j.get<int64_t>());
  } else {
    // Null and floating-point numbers have no overload of their own and go in as documents.
    w.value(j);
  }
}

TEST(JsonWriter, WritesTheBytesOfTheDocumentsOwnDump) {
  Json odd = Json::object();
  odd["quote \" back \\ slash /"] = "tab\tnew\nline\r\b\f \x01 \x1f \x7f";
  odd["caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80"] = "\xc3\xa9t\xc3\xa9";
  // The literal is split because a hex escape takes in every hex digit after it: "\xffb" would be
  // read as one escape.
  odd["bad utf-8"] = std::string(
      "a\xff"
      "b\xc3"
      "c\xe6\x97",
      8);
  // Ends after two bytes of a three-byte sequence, so the replacement must also work at the end of
  // the text.
  odd["cut at the end"] = std::string("x\xe6\x97", 3);
  // 9007199254740993 is 2^53 + 1, which a double can't hold, so a detour through double would
  // show. The empty containers check that no line break gets inside them.
  const Json docs[] = {
      Json::object(),
      Json::array(),
      Json("plain"),
      Json(int64_t{-9223372036854775807LL - 1}),
      Json{{"n", int64_t{0}},
           {"big", int64_t{9007199254740993LL}},
           {"t", true},
           {"f", false},
           {"z", nullptr}},
      Json{{"entries", Json::array()},
           {"features", Json::object()},
           {"x", Json::array({Json::object(), Json::array()})}},
      Json{{"list", Json::array({Json{{"a", 1}}, Json{{"b", Json::array({1, "two", 3.5})}}})},
           {"odd", odd}},
      Json::array({odd, Json::array({Json::array({Json::object()})})}),
  };
  for (const auto& doc : docs) {
    for (int indent : {-1, 2}) {
      for (int embedAt : {-1, 1, 2}) {
        std::string out;
        JsonWriter w(out, indent);
        replay(w, doc, 0, embedAt);
        std::string want = indent < 0 ? dumpCompact(doc) : dumpIndented(doc);
        EXPECT_EQ(out, want) << "indent " << indent << ", whole documents at depth " << embedAt;
      }
    }
  }
}

TEST(JsonWriter, TheTextCanBeDrainedBetweenValues) {
  Json doc = {{"a", Json::array({"x", "y\n", Json{{"k", true}}})}, {"b", int64_t{2}}};
  std::string out, drained;
  JsonWriter w(out, 2);
  auto drain = [&] {
    drained += out;
    out.clear();
  };
  w.beginObject().key("a").beginArray();
  // Drained with the array open but still empty: "x" must get a line break and no comma, though
  // out is now empty.
  drain();
  w.value("x");
  drain();
  // "y\n" needs escaping and so takes the serializer's path, after "x" took the direct one.
  w.value("y\n").value(Json{{"k", true}});
  drain();
  w.endArray().key("b").value(int64_t{2}).endObject();
  drain();
  EXPECT_EQ(drained, dumpIndented(doc));
}

}  // namespace
}  // namespace vfs
