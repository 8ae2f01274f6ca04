/*
 * Turns the stored bytes of a file name into its listed form by decoding one encoding and then
 * applying another. Both passes walk the name with at(), one character at a time, and write code
 * points back with put(). listedName skips both for printable ASCII, and mayBeEncoded tells a
 * caller when a listed name can't simply be used as the stored one.
 */
#include "engine/browse/localnames.h"

#include "base/utf8.h"

namespace vfs::engine {

namespace {

constexpr char32_t kQuote = 0x201B;       // ‛
constexpr char32_t kFullSlash = 0xFF0F;   // ／
constexpr char32_t kSymbolNull = 0x2400;  // ␀
constexpr char32_t kSymbolDel = 0x2421;   // ␡
constexpr char32_t kBad = 0xFFFD;
const std::string kFullDot = "\xEF\xBC\x8E";  // ．
const std::string kQuoteText = "\xE2\x80\x9B";

// One character at s[i]: its code point and length; a byte that starts no valid UTF-8 reads as
// U+FFFD of length 1.
std::pair<char32_t, size_t> at(std::string_view s, size_t i) {
  // Length 1 lets callers step over a bad byte and go on. A real U+FFFD gives the same code point
  // with length 3.
  size_t n = validUtf8At(s, i);
  if (n == 0) return {kBad, 1};
  auto c = static_cast<unsigned char>(s[i]);
  if (n == 1) return {c, 1};
  // The lead byte gives its low 5, 4 or 3 bits, each following byte 6 more: E2 80 9B gives 2, then
  // 0x80, then 0x201B.
  char32_t r = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (size_t k = 1; k < n; k++) r = (r << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return {r, n};
}

void put(std::string& out, char32_t r) {
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

// The local backend's reading of a stored name (its encoding: slash and dot names).
std::string decodeStored(std::string_view in) {
  // Dot names are matched whole, before the loop, which passes "．" through unchanged: inside a
  // longer name it is an ordinary character.
  if (in == kFullDot) return ".";
  if (in == kFullDot + kFullDot) return "..";
  if (in == kQuoteText + kFullDot) return kFullDot;
  if (in == kQuoteText + kFullDot + kQuoteText + kFullDot) return kFullDot + kFullDot;
  std::string out;
  bool unquoteNext = false;
  for (size_t i = 0; i < in.size();) {
    auto [r, n] = at(in, i);
    bool unquote = unquoteNext;
    unquoteNext = false;
    if (r == kSymbolNull) {
      if (unquote)
        put(out, r);
      else
        out += '\0';
    } else if (r == kQuote) {
      if (unquote)
        put(out, r);
      else
        unquoteNext = true;
    } else if (r == kFullSlash) {
      if (unquote)
        put(out, r);
      else
        out += '/';
    } else {
      // The quote had nothing to escape, so it is put back: "x‛y" stays "x‛y", while "‛／" gives
      // "／".
      if (unquote) out += kQuoteText;
      out.append(in.substr(i, n));  // the bytes as stored, whatever they are
    }
    i += n;
  }
  if (unquoteNext) out += kQuoteText;
  return out;
}

// The library's standard encoding of a name (NUL, slash, control characters, DEL, dot names).
std::string encodeStandard(const std::string& in) {
  if (in == ".") return kFullDot;
  if (in == "..") return kFullDot + kFullDot;
  if (in == kFullDot) return kQuoteText + kFullDot;
  if (in == kFullDot + kFullDot) return kQuoteText + kFullDot + kQuoteText + kFullDot;
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    auto [r, n] = at(in, i);
    if (r == 0) {
      put(out, kSymbolNull);
    } else if (r == kSymbolNull || r == kQuote || r == kFullSlash || r == kSymbolDel ||
               (r > kSymbolNull && r <= kSymbolNull + 0x1F)) {
      // The quote keeps a literal symbol apart from an encoded character: a tab becomes "␉", a
      // stored "␉" becomes "‛␉".
      out += kQuoteText;
      put(out, r);
    } else if (r == '/') {
      put(out, kFullSlash);
    } else if (r == 0x7F) {
      put(out, kSymbolDel);
    } else if (r >= 1 && r <= 0x1F) {
      put(out, kSymbolNull + r);
    } else {
      out.append(in, i, n);
    }
    i += n;
  }
  return out;
}

bool plain(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c >= 0x7F) return false;
  return true;
}

}  // namespace

std::string listedName(std::string_view stored) {
  // Dot names are printable ASCII too, but they encode as "．" and "．．", so they must take the long
  // way.
  if (plain(stored) && stored != "." && stored != "..")
    return std::string(stored);  // the common case
  return shownName(encodeStandard(decodeStored(stored)));
}

bool mayBeEncoded(std::string_view listed) {
  for (size_t i = 0; i < listed.size();) {
    auto [r, n] = at(listed, i);
    // Each character encodeStandard can introduce has to be tested here: on false, rawLocalPath
    // uses the name as it stands, while a needless true only costs a folder scan.
    if (r == kBad || r == kQuote || r == kFullSlash || r == 0xFF0E || r == kSymbolDel ||
        (r >= kSymbolNull && r <= kSymbolNull + 0x1F))
      return true;
    i += n;
  }
  return false;
}

}  // namespace vfs::engine
