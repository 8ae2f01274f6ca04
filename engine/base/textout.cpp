/*
 * Turns results into terminal text. Only emit writes, to the stream it is given; alignColumns and
 * humanBytes return strings. alignColumns takes two passes, since a cell can't be padded until
 * later rows have also been measured for the widest cell of its column.
 */
#include "base/textout.h"

#include <cerrno>
#include <cstring>

namespace vfs {

Status emit(const Json& value, FILE* out) {
  std::string text = dumpIndented(value) + "\n";
  // fwrite may only fill the stream's buffer, so a write error can first show in fflush.
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0)
    return err(std::string("write: ") + std::strerror(errno));
  return Status::success();
}

namespace {
std::vector<std::string> splitTabs(const std::string& row) {
  std::vector<std::string> cells;
  size_t i = 0;
  for (;;) {
    size_t j = row.find('\t', i);
    if (j == std::string::npos) {
      cells.push_back(row.substr(i));
      return cells;
    }
    cells.push_back(row.substr(i, j - i));
    i = j + 1;
  }
}

// Display width: count UTF-8 code points, not bytes.
size_t width(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) n++;
  return n;
}
}  // namespace

std::string alignColumns(const std::vector<std::string>& rows) {
  std::vector<std::vector<std::string>> table;
  std::vector<size_t> widths;
  for (const auto& r : rows) {
    auto cells = splitTabs(r);
    // The last cell of a line sets no width: it is never padded.
    for (size_t c = 0; c + 1 < cells.size(); c++) {
      if (widths.size() <= c) widths.resize(c + 1, 0);
      widths[c] = std::max(widths[c], width(cells[c]));
    }
    table.push_back(std::move(cells));
  }
  std::string out;
  for (const auto& cells : table) {
    for (size_t c = 0; c < cells.size(); c++) {
      out += cells[c];
      // The first pass measured every cell padded here, so widths[c] exists and the unsigned
      // subtraction can't wrap.
      if (c + 1 < cells.size()) out.append(widths[c] - width(cells[c]) + 2, ' ');
    }
    out += '\n';
  }
  return out;
}

std::string humanBytes(int64_t n) {
  if (n < 0) return "-";
  if (n < 1000) return std::to_string(n) + " B";
  int64_t div = 1000;
  int exp = 0;
  // 1234567890 takes two steps: div ends at 10^9 and exp at 2, the G. The largest int64_t ends at
  // exp 5, the E.
  for (int64_t q = n / 1000; q >= 1000; q /= 1000) {
    div *= 1000;
    exp++;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f %cB", static_cast<double>(n) / static_cast<double>(div),
                "kMGTPE"[exp]);
  return buf;
}

}  // namespace vfs
