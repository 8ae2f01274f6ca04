/*
 * Converts user metadata values between plain text and the encoded words S3 headers carry.
 * Encoding cuts a value into chunks and writes each as a Base64 word; decoding scans for "=?",
 * lets word() try each place and copies through whatever it can't read. The reader accepts more
 * than the writer produces: Q encoding and Latin-1 as well as Base64 and UTF-8.
 */
#include "s3admin/metadata.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include <openssl/evp.h>

#include "base/strings.h"

namespace vfs::s3admin {

namespace {

// Whether a value goes out as encoded words: it holds bytes outside ASCII and no control
// characters.
bool needsWords(const std::string& s) {
  bool wide = false;
  for (unsigned char c : s) {
    // One control character other than a tab rules out encoding for the whole value, even when
    // wide bytes came before it.
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
    wide = wide || c >= 0x80;
  }
  return wide;
}

std::optional<std::string> fromBase64(const std::string& in) {
  if (in.size() % 4 != 0) return std::nullopt;
  std::string out(in.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(in.data()),
                          static_cast<int>(in.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as decoded zero bytes, so they are cut off here: "w6k=" gives n
  // = 3 and pad = 1, which leaves the two bytes C3 A9.
  size_t pad = in.empty() ? 0 : (in.back() == '=') + (in.size() > 1 && in[in.size() - 2] == '=');
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

std::optional<std::string> fromQ(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size(); i++) {
    if (in[i] == '_') {
      out += ' ';
    } else if (in[i] == '=') {
      // An "=" needs two hex digits after it; a cut or malformed escape rejects the whole word,
      // which then stays as literal text.
      if (i + 2 >= in.size()) return std::nullopt;
      int hi = hexValue(in[i + 1]), lo = hexValue(in[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += in[i];
    }
  }
  return out;
}

// The text of one encoded word "=?charset?enc?text?=" starting at pos, and where it ends;
// nothing when pos doesn't start one this code can read.
std::optional<std::string> word(const std::string& v, size_t pos, size_t& end) {
  size_t q1 = v.find('?', pos + 2);
  if (q1 == std::string::npos || q1 + 2 >= v.size() || v[q1 + 2] != '?') return std::nullopt;
  // The search starts behind the encoding's own "?", since a Q text may begin with "=" and would
  // otherwise look like the end. In "=?UTF-8?B?w6k=?=" at position 0, q1 is 7, the text starts at
  // 10, close is 14 and end becomes 16.
  size_t close = v.find("?=", q1 + 3);
  if (close == std::string::npos) return std::nullopt;
  std::string charset = v.substr(pos + 2, q1 - pos - 2);
  charset = charset.substr(0, charset.find('*'));  // RFC 2231 language tag
  for (char& c : charset) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string text = v.substr(q1 + 3, close - q1 - 3);
  if (text.find_first_of(" \t") != std::string::npos) return std::nullopt;
  char enc = static_cast<char>(std::toupper(static_cast<unsigned char>(v[q1 + 1])));
  std::optional<std::string> raw = enc == 'B'   ? fromBase64(text)
                                   : enc == 'Q' ? fromQ(text)
                                                : std::nullopt;
  if (!raw) return std::nullopt;
  end = close + 2;
  if (charset == "utf-8" || charset == "us-ascii") return raw;
  if (charset != "iso-8859-1" && charset != "latin1") return std::nullopt;
  std::string utf8;
  for (unsigned char c : *raw) {
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else {
      // A Latin-1 byte is its own code point and needs two UTF-8 bytes from 0x80 up: E9 becomes C3
      // A9.
      utf8 += static_cast<char>(0xc0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return utf8;
}

}  // namespace

std::string encodeMetaValue(const std::string& value) {
  if (!needsWords(value)) return value;
  // 45 bytes make 60 base64 characters: with "=?UTF-8?B?" and "?=" a word stays within 75.
  // A word ends only between two characters, never inside one.
  std::string out;
  size_t start = 0;
  while (start < value.size()) {
    size_t end = std::min(value.size(), start + 45);
    // value[end] would open the next word, so end backs up while that is a UTF-8 continuation
    // byte. The lower bound keeps at least one byte in the chunk, so the loop advances even on
    // bytes that aren't UTF-8.
    while (end < value.size() && end > start + 1 &&
           (static_cast<unsigned char>(value[end]) & 0xc0) == 0x80)
      end--;
    std::string chunk = value.substr(start, end - start);
    // EVP_EncodeBlock also writes a closing NUL, hence the extra byte: 45 input bytes need 61, and
    // the resize below leaves 60.
    std::string b64(4 * ((chunk.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                            reinterpret_cast<const unsigned char*>(chunk.data()),
                            static_cast<int>(chunk.size()));
    b64.resize(static_cast<size_t>(n));
    if (!out.empty()) out += ' ';
    out += "=?UTF-8?B?" + b64 + "?=";
    start = end;
  }
  return out;
}

std::string decodeMetaValue(const std::string& value) {
  std::string out;
  size_t i = 0;
  bool afterWord = false;
  for (;;) {
    size_t pos = value.find("=?", i);
    if (pos == std::string::npos) {
      out += value.substr(i);
      return out;
    }
    size_t end = 0;
    auto text = word(value, pos, end);
    if (!text) {
      // Only the text up to and including this "=?" is copied, so a real word starting later in
      // the value is still found.
      out += value.substr(i, pos + 2 - i);
      i = pos + 2;
      afterWord = false;
      continue;
    }
    std::string between = value.substr(i, pos - i);
    // Blanks between two adjacent words belong to the encoding and are dropped, which rejoins a
    // value encodeMetaValue() had split. Other text, and blanks next to ordinary text, are kept.
    if (!afterWord || between.find_first_not_of(" \t\r\n") != std::string::npos) out += between;
    out += *text;
    i = end;
    afterWord = true;
  }
}

Pairs metadataHeaders(const std::map<std::string, std::string>& metadata) {
  Pairs headers;
  for (const auto& [name, value] : metadata)
    headers.emplace_back("x-amz-meta-" + name, encodeMetaValue(value));
  return headers;
}

}  // namespace vfs::s3admin
