/*
 * Compares humanBytes and alignColumns with exact strings, mostly at edges such as a change of
 * unit or an empty cell.
 */
#include "base/textout.h"

#include <gtest/gtest.h>

#include <limits>

namespace vfs {
namespace {

// 999999 stays in kB: whole-number division picks the unit before %.1f rounds 999.999 up.
TEST(HumanBytes, Table) {
  struct Case {
    int64_t n;
    const char* want;
  } cases[] = {
      {-1, "-"},
      {0, "0 B"},
      {999, "999 B"},
      {1000, "1.0 kB"},
      {1500, "1.5 kB"},
      {999999, "1000.0 kB"},
      {1000000, "1.0 MB"},
      {1234567890, "1.2 GB"},
      {std::numeric_limits<int64_t>::max(), "9.2 EB"},
  };
  for (const auto& c : cases) EXPECT_EQ(humanBytes(c.n), c.want) << c.n;
}

TEST(AlignColumns, PadsAllButTheLastCellToTheWidestPlusTwo) {
  std::string got = alignColumns({"ID\tNAME\tTYPE", "local\tThis Computer\tlocal", "a1\tx\ts3"});
  EXPECT_EQ(got,
            "ID     NAME           TYPE\n"
            "local  This Computer  local\n"
            "a1     x              s3\n");
}

// An empty row still gives its newline; the empty first cell becomes three blanks, widest 1 plus
// two.
TEST(AlignColumns, ShortRowsAndEmptyCells) {
  EXPECT_EQ(alignColumns({"a\tbb\tc", "", "\tz"}), "a  bb  c\n\n   z\n");
}

}  // namespace
}  // namespace vfs
