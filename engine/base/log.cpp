/*
 * Turns a message into one timestamped line on standard error. The message is escaped before the
 * line is put together, so the only line break written is the one added at the end.
 */
#include "base/log.h"

#include <cstdio>
#include <ctime>

namespace vfs {

std::string escapeControls(const std::string& text) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      // High half first, then low: 0x1b becomes \x1b.
      out += hex[c >> 4];
      out += hex[c & 15];
    } else if (c == 0xc2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      // U+0080..U+009F in UTF-8: the C1 controls (a terminal reads some as escapes).
      unsigned char d = static_cast<unsigned char>(text[++i]);
      out += "\\u00";
      out += hex[d >> 4];
      out += hex[d & 15];
    } else {
      // Other bytes of 0x80 and up pass unchanged, which keeps ordinary UTF-8 text readable.
      out += static_cast<char>(c);
    }
  }
  return out;
}

void logError(const std::string& message) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char stamp[32];
  // The stamp is 19 characters for a four-digit year, well within the buffer.
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &tm);
  // One write per line, so lines of concurrent tasks don't interleave.
  std::string line = std::string(stamp) + " ERROR : " + escapeControls(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace vfs
