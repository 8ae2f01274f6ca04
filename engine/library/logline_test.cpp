// Log lines can't be forged: text from outside (names) never starts a line of its own, neither
// in the engine's lines nor in the library child's.
#include "library/logline.h"

#include <gtest/gtest.h>

#include "base/log.h"

namespace vfs::library {
namespace {

TEST(LogLines, ControlCharactersAreEscaped) {
  struct {
    std::string in, out;
  } cases[] = {
      {"plain name", "plain name"},
      {"a\n2026/01/01 00:00:00 ERROR : forged", "a\\n2026/01/01 00:00:00 ERROR : forged"},
      {"cr\rtab\tesc\x1b[31mdel\x7f", "cr\\rtab\\tesc\\x1b[31mdel\\x7f"},
      {"c1\xc2\x9b"
       "31m caf\xc3\xa9 \xc2\xa0",
       "c1\\u009b31m caf\xc3\xa9 \xc2\xa0"},
      {"trailing\xc2", "trailing\xc2"},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeControls(c.in), c.out) << c.in;
}

TEST(LogLines, LibraryRecordsBecomeOneEscapedLineEach) {
  // The level is upper-cased and padded to six characters, so "info" becomes "INFO  " and
  // "warning" becomes "NOTICE". The time keeps its first 19 characters, dropping fraction and
  // offset. The J delimiter is needed because "(new)" followed by a quote would end a plain raw
  // string.
  struct {
    std::string in, out;
  } cases[] = {
      {R"J({"level":"info","msg":"Copied (new)","object":"a\n2026/01/01 00:00:00 ERROR : forged","objectType":"*s3.Object","source":"x.go:1","time":"2026-12-17T09:35:42.809662+00:00"})J"
       "\n",
       "2026/12/17 09:35:42 INFO  : a\\n2026/01/01 00:00:00 ERROR : forged: Copied (new)\n"},
      {R"J({"level":"warning","msg":"Serving remote control on http://127.0.0.1:5572/","source":"rc.go:1","time":"2026-12-17T09:35:42+01:00"})J",
       "2026/12/17 09:35:42 NOTICE: Serving remote control on http://127.0.0.1:5572/\n"},
      {R"J({"level":"error","msg":"rc: \"operations/list\": error: x\ny","time":"2026-12-17T09:35:42Z"})J",
       "2026/12/17 09:35:42 ERROR : rc: \"operations/list\": error: x\\ny\n"},
      {"panic: boom\x1b[2J\r\n", "panic: boom\\x1b[2J\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(libraryLogLine(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vfs::library
