/*
 * Checks that a list reply gives the same items, or is refused, whether it is parsed in one go or
 * fed in pieces. A helper runs either the whole-text function or the piecewise reader and gathers
 * what their callback delivers into one comparable result, so the table cases go through both
 * paths. A separate test feeds a generated reply of 20000 items and watches when they come out.
 */
#include "library/listreply.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/json.h"

namespace vfs::library {
namespace {

struct Item {
  std::string path, mimeType, modTime;
  int64_t size;
  bool isDir;
  // EXPECT_EQ on whole vectors needs this, and the stream operator below lets a mismatch print
  // readable fields.
  bool operator==(const Item&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Item& i) {
  return o << "{" << i.path << ", " << i.mimeType << ", " << i.modTime << ", " << i.size << ", "
           << i.isDir << "}";
}

// Reads the reply whole (piece 0) or as it would arrive, in pieces of that many bytes.
Result<std::vector<Item>> read(const std::string& text, size_t piece = 0) {
  std::vector<Item> items;
  auto add = [&](const ListedItem& i) {
    // Copied into owned strings, so the items stay valid after the callback returns.
    items.push_back(
        {std::string(i.path), std::string(i.mimeType), std::string(i.modTime), i.size, i.isDir});
  };
  Status st = Status::success();
  if (piece == 0) {
    st = readListReply(text, add);
  } else {
    ListReplyReader reader(add);
    // Feeding goes on even after a malformed piece, so a failure has to last until finish reports
    // it. Empty text feeds nothing and leaves finish alone to refuse it.
    for (size_t at = 0; at < text.size(); at += piece)
      reader.feed(std::string_view(text).substr(at, piece));
    st = reader.finish();
  }
  if (!st) return st.error();
  return items;
}

// Size 1 cuts inside every escape, number and surrogate pair; 100000 exceeds the texts used with
// this table, so the reader gets each in a single feed.
const size_t kPieces[] = {0, 1, 2, 7, 64, 100000};

TEST(ListReply, ReadsTheItemsTheWayTheLibraryWritesThem) {
  // An item starts with size -1 and isDir false, and only a usable value replaces them: 1.5e3
  // gives 1500, while the string "12" and 18446744073709551615, too big for int64_t, leave -1.
  struct Case {
    std::string text;
    std::vector<Item> want;
  } cases[] = {
      {"{\n\t\"list\": [\n\t\t{\n\t\t\t\"Path\": \"a/b.txt\",\n\t\t\t\"Name\": "
       "\"b.txt\",\n\t\t\t\"Size\": 12,\n"
       "\t\t\t\"MimeType\": \"text/plain; charset=utf-8\",\n\t\t\t\"ModTime\": "
       "\"2024-03-07T14:05:00.5Z\",\n"
       "\t\t\t\"IsDir\": "
       "false\n\t\t},\n\t\t{\"Path\":\"a/sub\",\"Size\":-1,\"IsDir\":true,\"MimeType\":\"inode/"
       "directory\"}\n"
       "\t]\n}\n",
       {{"a/b.txt", "text/plain; charset=utf-8", "2024-03-07T14:05:00.5Z", 12, false},
        {"a/sub", "inode/directory", "", -1, true}}},
      // Escapes as the library writes them, and surrogate pairs.
      {R"({"list":[{"Path":"\u003c\u0026\u003e \"q\" \\ \/ \t\n caf\u00e9 \ud83d\ude00 \ufffd","Size":1}]})",
       {{"<&> \"q\" \\ / \t\n caf\xc3\xa9 \xf0\x9f\x98\x80 \xef\xbf\xbd", "", "", 1, false}}},
      // Other members of any kind are skipped, nested ones too; a member of an unexpected type is
      // ignored.
      {R"({"before":{"list":[{"Path":"no"}]},"list":[{"Hashes":{"md5":"x","Path":"no"},"Metadata":{"a":[1,{"b":null}]},)"
       R"("Path":"yes","Size":"12","IsDir":1,"ID":null,"Tier":"STANDARD","Encrypted":true,"x":-1.5e3}],"after":[]})",
       {{"yes", "", "", -1, false}}},
      {R"({"list":[{"Path":"f","Size":1.5e3},{"Path":"g","Size":18446744073709551615}, {}]})",
       {{"f", "", "", 1500, false}, {"g", "", "", -1, false}, {"", "", "", -1, false}}},
      {R"({"list":[]})", {}},
      {R"({"list":null})", {}},
      {R"( {} )", {}},
  };
  for (const auto& c : cases) {
    for (size_t piece : kPieces) {
      auto got = read(c.text, piece);
      ASSERT_TRUE(got) << got.error().message << " in " << c.text << " in pieces of " << piece;
      EXPECT_EQ(*got, c.want) << c.text << " in pieces of " << piece;
    }
  }
}

TEST(ListReply, ALongReplyInPiecesIsNeverHeldWhole) {
  std::string text = "{\n\t\"list\": [";
  // The name holds an escaped quote and a closing brace, so a reader that matched braces without
  // tracking strings would end the item early.
  for (int i = 0; i < 20000; i++)
    text += std::string(i ? "," : "") + "\n\t\t{\"Path\": \"dir/file-" + std::to_string(i) +
            "\", \"Size\": " + std::to_string(i) + ", \"IsDir\": false, \"Name\": \"x\\\"}\"}";
  text += "\n\t]\n}";
  size_t count = 0, largestGap = 0;
  ListReplyReader reader([&](const ListedItem& i) {
    // The running count doubles as the expected index, so a lost, repeated or reordered item shows
    // up here.
    EXPECT_EQ(i.path, "dir/file-" + std::to_string(count));
    EXPECT_EQ(i.size, static_cast<int64_t>(count));
    count++;
  });
  for (size_t at = 0; at < text.size(); at += 16384) {
    size_t before = count;
    reader.feed(std::string_view(text).substr(at, 16384));
    largestGap = std::max(largestGap, count - before);
  }
  ASSERT_TRUE(reader.finish());
  EXPECT_EQ(count, 20000u);
  // Above zero only if some feed delivered items itself; items held back until finish would leave
  // it at 0.
  EXPECT_GT(largestGap, 0u);
}

TEST(ListReply, MalformedTextFailsNamingTheByte) {
  const char* bad[] = {
      "",
      "[]",
      R"({"list":[{"Path":"a"})",
      R"({"list":[{"Path":"a"}]} x)",
      R"({"list":[{"Path":"a\q"}]})",
      R"({"list":[{"Path":"\ud83d"}]})",
      R"({"list":[{"Path":"\ude00"}]})",
      "{\"list\":[{\"Path\":\"a\x01\"}]}",
      R"({"list":[{"Path":"a","Size":-}]})",
      R"({"list":[{"Path":"a",}]})",
      R"({"list":[{"Path":"a"} {"Path":"b"}]})",
      R"({"list":[{"Path":"a","x":tru}]})",
      R"({"list":[{"Path":"unterminated}]})",
      R"({"list":[{"Path":"a"},]})",
      R"({"list":[,{"Path":"a"}]})",
      R"({"list":[{"Path":"a"}])",
      R"({"list":[{"Path":"a"}]}})",
  };
  for (const char* text : bad) {
    for (size_t piece : kPieces) {
      auto got = read(text, piece);
      ASSERT_FALSE(got) << text << " in pieces of " << piece;
      EXPECT_NE(got.error().message.find(" at byte "), std::string::npos) << got.error().message;
    }
  }
  // The brackets balance, so this is well-formed JSON that only a nesting limit can refuse, even
  // though x is a member the reader skips.
  std::string deep = "{\"list\":[{\"x\":" + std::string(600, '[') + std::string(600, ']') + "}]}";
  for (size_t piece : kPieces) EXPECT_FALSE(read(deep, piece)) << piece;
}

}  // namespace
}  // namespace vfs::library
