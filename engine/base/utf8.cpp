/*
 * Checks UTF-8 one sequence at a time. shownName walks a name with validUtf8At, copying valid
 * sequences and putting kMark in place of other bytes; hasReplacement looks for that same mark.
 */
#include "base/utf8.h"

namespace vfs {

namespace {

constexpr std::string_view kMark = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

// The caller must keep i below s.size(), as the first byte is read unchecked.
size_t validUtf8At(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;  // overlong
    if (c == 0xED) hi = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;  // overlong
    if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; k++)
    if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
  return n;
}

// Also true for a name that really contains U+FFFD.
bool hasReplacement(std::string_view s) { return s.find(kMark) != std::string_view::npos; }

std::string shownName(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size();) {
    size_t n = validUtf8At(raw, i);
    if (n == 0) {
      out += kMark;
      // Advancing one byte retries at the next: a cut-off E2 82 gives two marks.
      i++;
    } else {
      out.append(raw.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace vfs
