#include "library/listreply.h"

#include <charconv>
#include <cstdlib>

namespace vfs::library {

namespace {

constexpr int kMaxDepth = 512;

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// A pull reader over JSON text, for the few shapes the listing needs; the first failure is kept.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : t_(text) {}

  std::string error;

  bool fail(const char* what) {
    if (error.empty()) error = std::string(what) + " at byte " + std::to_string(i_ + 1);
    return false;
  }
  // The next character after white space (0 at the end), left unread.
  char peek() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r'))
      i_++;
    return i_ < t_.size() ? t_[i_] : '\0';
  }
  bool take(char c) {
    if (peek() != c) return false;
    i_++;
    return true;
  }
  bool expect(char c, const char* what) { return take(c) || fail(what); }
  bool atEnd() { return peek() == '\0' && i_ == t_.size(); }

  // A string: a view of the text when it holds no escapes, else decoded into scratch.
  bool string(std::string_view& out, std::string& scratch) {
    if (!take('"')) return fail("expected a string");
    size_t start = i_;
    while (i_ < t_.size()) {
      auto c = static_cast<unsigned char>(t_[i_]);
      if (c == '"') {
        out = t_.substr(start, i_ - start);
        i_++;
        return true;
      }
      if (c == '\\') break;
      if (c < 0x20) return fail("control character in a string");
      i_++;
    }
    scratch.assign(t_.data() + start, i_ - start);
    while (i_ < t_.size()) {
      auto c = static_cast<unsigned char>(t_[i_]);
      if (c == '"') {
        i_++;
        out = scratch;
        return true;
      }
      if (c < 0x20) return fail("control character in a string");
      i_++;
      if (c != '\\') {
        scratch.push_back(static_cast<char>(c));
        continue;
      }
      if (i_ >= t_.size()) break;
      char e = t_[i_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          scratch.push_back(e);
          break;
        case 'b':
          scratch.push_back('\b');
          break;
        case 'f':
          scratch.push_back('\f');
          break;
        case 'n':
          scratch.push_back('\n');
          break;
        case 'r':
          scratch.push_back('\r');
          break;
        case 't':
          scratch.push_back('\t');
          break;
        case 'u': {
          uint32_t cp = 0;
          if (!hex4(cp)) return fail("bad \\u escape");
          if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone low surrogate");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            if (i_ + 2 > t_.size() || t_[i_] != '\\' || t_[i_ + 1] != 'u')
              return fail("lone high surrogate");
            i_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return fail("lone high surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          appendUtf8(scratch, cp);
          break;
        }
        default:
          return fail("bad escape");
      }
    }
    return fail("unterminated string");
  }

  // A number; one with a fraction or an exponent is cut to an integer.
  bool number(int64_t& out) {
    peek();
    size_t start = i_;
    if (i_ < t_.size() && t_[i_] == '-') i_++;
    if (!digits()) return fail("bad number");
    bool integer = true;
    if (i_ < t_.size() && t_[i_] == '.') {
      i_++;
      integer = false;
      if (!digits()) return fail("bad number");
    }
    if (i_ < t_.size() && (t_[i_] == 'e' || t_[i_] == 'E')) {
      i_++;
      integer = false;
      if (i_ < t_.size() && (t_[i_] == '+' || t_[i_] == '-')) i_++;
      if (!digits()) return fail("bad number");
    }
    const char* b = t_.data() + start;
    const char* e = t_.data() + i_;
    if (integer) {
      if (std::from_chars(b, e, out).ec == std::errc()) return true;
      uint64_t u = 0;  // beyond int64: wraps the way a cast does; larger still: unknown
      out = std::from_chars(b, e, u).ec == std::errc() ? static_cast<int64_t>(u) : -1;
      return true;
    }
    double d = std::strtod(std::string(b, e).c_str(), nullptr);
    out = d > -9.2e18 && d < 9.2e18 ? static_cast<int64_t>(d) : -1;
    return true;
  }

  bool boolean(bool& out) {
    peek();
    if (word("true")) return out = true, true;
    if (word("false")) return out = false, true;
    return fail("expected true or false");
  }

  // Skips one value of any kind.
  bool skip(int depth = 0) {
    if (depth > kMaxDepth) return fail("nested too deeply");
    char c = peek();
    if (c == '"') {
      std::string_view v;
      return string(v, skipped_);
    }
    if (c == '{' || c == '[') {
      i_++;
      char close = c == '{' ? '}' : ']';
      if (take(close)) return true;
      do {
        if (c == '{') {
          std::string_view k;
          if (!string(k, skipped_) || !expect(':', "expected ':'")) return false;
        }
        if (!skip(depth + 1)) return false;
      } while (take(','));
      return expect(close, c == '{' ? "expected ',' or '}'" : "expected ',' or ']'");
    }
    if (c == 't' || c == 'f') {
      bool b;
      return boolean(b);
    }
    if (c == 'n') return word("null") || fail("bad literal");
    if (c == '-' || (c >= '0' && c <= '9')) {
      int64_t n;
      return number(n);
    }
    return fail("expected a value");
  }

 private:
  bool digits() {
    size_t start = i_;
    while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') i_++;
    return i_ > start;
  }
  bool word(std::string_view w) {
    if (t_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  bool hex4(uint32_t& out) {
    if (i_ + 4 > t_.size()) return false;
    out = 0;
    for (int k = 0; k < 4; k++) {
      char h = t_[i_++];
      out <<= 4;
      if (h >= '0' && h <= '9')
        out |= static_cast<uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f')
        out |= static_cast<uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        out |= static_cast<uint32_t>(h - 'A' + 10);
      else
        return false;
    }
    return true;
  }

  std::string_view t_;
  size_t i_ = 0;
  std::string skipped_;
};

struct Scratch {
  std::string key, path, mimeType, modTime;
};

bool readItem(Scanner& s, Scratch& sc, const std::function<void(const ListedItem&)>& onItem) {
  ListedItem it;
  s.take('{');
  if (!s.take('}')) {
    do {
      std::string_view key;
      if (!s.string(key, sc.key) || !s.expect(':', "expected ':'")) return false;
      char c = s.peek();
      bool ok = true;
      if (c == '"' && key == "Path")
        ok = s.string(it.path, sc.path);
      else if (c == '"' && key == "MimeType")
        ok = s.string(it.mimeType, sc.mimeType);
      else if (c == '"' && key == "ModTime")
        ok = s.string(it.modTime, sc.modTime);
      else if ((c == '-' || (c >= '0' && c <= '9')) && key == "Size")
        ok = s.number(it.size);
      else if ((c == 't' || c == 'f') && key == "IsDir")
        ok = s.boolean(it.isDir);
      else
        ok = s.skip(2);
      if (!ok) return false;
    } while (s.take(','));
    if (!s.expect('}', "expected ',' or '}'")) return false;
  }
  onItem(it);
  return true;
}

}  // namespace

Status readListReply(std::string_view text, const std::function<void(const ListedItem&)>& onItem) {
  Scanner s(text);
  Scratch sc;
  auto read = [&]() -> bool {
    if (!s.expect('{', "expected an object")) return false;
    if (s.take('}')) return true;
    do {
      std::string_view key;
      if (!s.string(key, sc.key) || !s.expect(':', "expected ':'")) return false;
      if (key != "list" || s.peek() != '[') {
        if (!s.skip(1)) return false;
        continue;
      }
      s.take('[');
      if (s.take(']')) continue;
      do {
        bool ok = s.peek() == '{' ? readItem(s, sc, onItem) : s.skip(2);
        if (!ok) return false;
      } while (s.take(','));
      if (!s.expect(']', "expected ',' or ']'")) return false;
    } while (s.take(','));
    return s.expect('}', "expected ',' or '}'");
  };
  if (!read()) return err(s.error);
  if (!s.atEnd()) {
    s.fail("text after the reply");
    return err(s.error);
  }
  return Status::Ok();
}

ListReplyReader::ListReplyReader(std::function<void(const ListedItem&)> onItem)
    : onItem_(std::move(onItem)) {}

namespace {

size_t skipBlanks(const std::string& s, size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) i++;
  return i;
}

}  // namespace

void ListReplyReader::feed(std::string_view chunk) {
  if (!error_.empty()) return;
  buf_.append(chunk);
  if (state_ == State::Whole) return;
  if (state_ == State::Head) {
    // The reply as the library writes it: {"list": [ …; any other shape is read whole at the end.
    size_t i = skipBlanks(buf_, 0);
    for (std::string_view part : {std::string_view("{"), std::string_view("\"list\""),
                                  std::string_view(":"), std::string_view("[")}) {
      i = skipBlanks(buf_, i);
      if (buf_.size() - i < part.size()) {
        if (buf_.compare(i, std::string::npos, part.substr(0, buf_.size() - i)) != 0)
          state_ = State::Whole;
        return;
      }
      if (buf_.compare(i, part.size(), part) != 0) {
        state_ = State::Whole;
        return;
      }
      i += part.size();
    }
    pos_ = i;
    scan_ = i;
    state_ = State::Items;
  }
  while (state_ == State::Items) {
    if (depth_ == 0) {
      size_t i = skipBlanks(buf_, pos_);
      if (i >= buf_.size()) break;
      char c = buf_[i];
      if (afterItem_ && c == ',') {
        afterItem_ = false;
        pos_ = i + 1;
        continue;
      }
      if (c == ']' && (afterItem_ || items_ == 0)) {
        pos_ = i + 1;
        state_ = State::Tail;
        break;
      }
      if (afterItem_ || c == ']') {
        error_ = "expected ',' or ']' at byte " + std::to_string(dropped_ + i + 1);
        return;
      }
      if (c != '{') {
        state_ = State::Whole;  // an item that isn't an object: the whole reader decides
        return;
      }
      pos_ = i;
      scan_ = i;
    }
    // Find the end of the object that starts at pos_, strings and nesting respected.
    size_t j = scan_;
    for (; j < buf_.size(); j++) {
      char c = buf_[j];
      if (inString_) {
        if (escaped_)
          escaped_ = false;
        else if (c == '\\')
          escaped_ = true;
        else if (c == '"')
          inString_ = false;
      } else if (c == '"') {
        inString_ = true;
      } else if (c == '{' || c == '[') {
        depth_++;
      } else if ((c == '}' || c == ']') && --depth_ == 0) {
        break;
      }
    }
    if (j >= buf_.size()) {
      scan_ = j;
      break;
    }
    Scanner s(std::string_view(buf_).substr(pos_, j + 1 - pos_));
    Scratch sc;
    if (!readItem(s, sc, onItem_) || !s.atEnd()) {
      error_ = (s.error.empty() ? std::string("malformed item") : s.error) +
               " of the item at byte " + std::to_string(dropped_ + pos_ + 1);
      return;
    }
    items_++;
    afterItem_ = true;
    pos_ = j + 1;
    // Drop what was read once it is most of the buffer: the reply is never held whole.
    if (pos_ > 65536 && pos_ * 2 > buf_.size()) {
      buf_.erase(0, pos_);
      dropped_ += pos_;
      pos_ = 0;
    }
    scan_ = pos_;
  }
}

Status ListReplyReader::finish() {
  if (!error_.empty()) return err(error_);
  if (state_ == State::Whole || state_ == State::Head) return readListReply(buf_, onItem_);
  auto at = [&](size_t i) { return " at byte " + std::to_string(dropped_ + i + 1); };
  if (state_ != State::Tail) return err("the reply ends inside the list" + at(buf_.size()));
  size_t i = skipBlanks(buf_, pos_);
  if (i >= buf_.size() || buf_[i] != '}') return err("expected '}' after the list" + at(i));
  if (skipBlanks(buf_, i + 1) != buf_.size())
    return err("text after the reply" + at(skipBlanks(buf_, i + 1)));
  return Status::Ok();
}

}  // namespace vfs::library
