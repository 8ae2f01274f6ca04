/*
 * Parses a listing reply with one scanner in two ways: in one go from a complete text, or from
 * pieces as they arrive. The piecewise reader follows only strings and brackets to find where an
 * item's object ends, then gives that slice to the same item parser the whole reader uses. If the
 * opening doesn't match, the text is gathered and finish parses it whole. The first error ends the
 * reading and carries a byte position counted from 1.
 */
#include "library/listreply.h"

#include <charconv>
#include <cstdlib>

namespace vfs::library {

namespace {

// Bounds the recursion of skip, so deeply nested input ends in an error instead of using up the
// stack.
constexpr int kMaxDepth = 512;

// Encodes one code point in one to four bytes: the lead byte carries the top bits, each later byte
// six more. U+20AC becomes E2 82 AC. Surrogate pairs must be joined before the call.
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
  explicit Scanner(std::string_view text) : m_t(text) {}

  std::string error;

  // Returns false so callers can return its result directly; an error noted deeper down survives
  // the later ones.
  bool fail(const char* what) {
    if (error.empty()) error = std::string(what) + " at byte " + std::to_string(m_i + 1);
    return false;
  }
  // The next character after white space (0 at the end), left unread.
  char peek() {
    while (m_i < m_t.size() &&
           (m_t[m_i] == ' ' || m_t[m_i] == '\t' || m_t[m_i] == '\n' || m_t[m_i] == '\r'))
      m_i++;
    return m_i < m_t.size() ? m_t[m_i] : '\0';
  }
  bool take(char c) {
    if (peek() != c) return false;
    m_i++;
    return true;
  }
  bool expect(char c, const char* what) { return take(c) || fail(what); }
  // The position is compared too, because peek also gives 0 for a NUL byte inside the text.
  bool atEnd() { return peek() == '\0' && m_i == m_t.size(); }

  // A string: a view of the text when it holds no escapes, else decoded into scratch.
  bool string(std::string_view& out, std::string& scratch) {
    if (!take('"')) return fail("expected a string");
    size_t start = m_i;
    while (m_i < m_t.size()) {
      auto c = static_cast<unsigned char>(m_t[m_i]);
      if (c == '"') {
        out = m_t.substr(start, m_i - start);
        m_i++;
        return true;
      }
      if (c == '\\') break;
      if (c < 0x20) return fail("control character in a string");
      m_i++;
    }
    // An escape or the end of the text stopped the copy-free path: what was read so far moves to
    // scratch, and decoding goes on from there.
    scratch.assign(m_t.data() + start, m_i - start);
    while (m_i < m_t.size()) {
      auto c = static_cast<unsigned char>(m_t[m_i]);
      if (c == '"') {
        m_i++;
        out = scratch;
        return true;
      }
      if (c < 0x20) return fail("control character in a string");
      m_i++;
      if (c != '\\') {
        scratch.push_back(static_cast<char>(c));
        continue;
      }
      if (m_i >= m_t.size()) break;
      char e = m_t[m_i++];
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
            if (m_i + 2 > m_t.size() || m_t[m_i] != '\\' || m_t[m_i + 1] != 'u')
              return fail("lone high surrogate");
            m_i += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return fail("lone high surrogate");
            // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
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
    // Called only to move past white space, so that start lies on the number's first character.
    peek();
    size_t start = m_i;
    if (m_i < m_t.size() && m_t[m_i] == '-') m_i++;
    if (!digits()) return fail("bad number");
    bool integer = true;
    if (m_i < m_t.size() && m_t[m_i] == '.') {
      m_i++;
      integer = false;
      if (!digits()) return fail("bad number");
    }
    if (m_i < m_t.size() && (m_t[m_i] == 'e' || m_t[m_i] == 'E')) {
      m_i++;
      integer = false;
      if (m_i < m_t.size() && (m_t[m_i] == '+' || m_t[m_i] == '-')) m_i++;
      if (!digits()) return fail("bad number");
    }
    const char* b = m_t.data() + start;
    const char* e = m_t.data() + m_i;
    if (integer) {
      if (std::from_chars(b, e, out).ec == std::errc()) return true;
      uint64_t u = 0;  // beyond int64: wraps the way a cast does; larger still: unknown
      // A number below the int64 range gives -1 as well, since the unsigned parse refuses a minus
      // sign.
      out = std::from_chars(b, e, u).ec == std::errc() ? static_cast<int64_t>(u) : -1;
      return true;
    }
    double d = std::strtod(std::string(b, e).c_str(), nullptr);
    // The bounds lie just inside the int64 range, because casting a double from outside it is
    // undefined. 1.5e3 gives 1500, -2.7 gives -2 and 1e19 gives -1.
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
      return string(v, m_skipped);
    }
    if (c == '{' || c == '[') {
      m_i++;
      char close = c == '{' ? '}' : ']';
      if (take(close)) return true;
      do {
        if (c == '{') {
          std::string_view k;
          if (!string(k, m_skipped) || !expect(':', "expected ':'")) return false;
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
    size_t start = m_i;
    while (m_i < m_t.size() && m_t[m_i] >= '0' && m_t[m_i] <= '9') m_i++;
    return m_i > start;
  }
  // Doesn't look at what follows the word: in "truex" the word matches, and the stray x fails at
  // the separator expected next.
  bool word(std::string_view w) {
    if (m_t.substr(m_i, w.size()) != w) return false;
    m_i += w.size();
    return true;
  }
  bool hex4(uint32_t& out) {
    if (m_i + 4 > m_t.size()) return false;
    out = 0;
    for (int k = 0; k < 4; k++) {
      char h = m_t[m_i++];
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

  std::string_view m_t;
  size_t m_i = 0;
  // Takes the decoded text of skipped strings. Nothing reads it afterwards, so one buffer serves
  // every nesting level.
  std::string m_skipped;
};

// Each field has its own buffer because an item's views may point into them until onItem returns;
// sharing one would let a later member overwrite an earlier value.
struct Scratch {
  std::string key, path, mimeType, modTime;
};

// The caller has checked that the text starts with '{'. A known member with a value of another
// type is skipped and keeps its default, so a null "Size" stays -1; of repeated members, the last
// with a fitting type wins.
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
  // Reached only after the closing brace, so a malformed item isn't handed over.
  onItem(it);
  return true;
}

}  // namespace

// Items go out while the text is still being parsed, so an error can follow items the caller has
// already received.
Status readListReply(std::string_view text, const std::function<void(const ListedItem&)>& onItem) {
  Scanner s(text);
  Scratch sc;
  auto read = [&]() -> bool {
    if (!s.expect('{', "expected an object")) return false;
    if (s.take('}')) return true;
    do {
      std::string_view key;
      if (!s.string(key, sc.key) || !s.expect(':', "expected ':'")) return false;
      // A "list" that isn't an array is skipped like any other member: {"list": null} succeeds
      // with no items.
      if (key != "list" || s.peek() != '[') {
        if (!s.skip(1)) return false;
        // In a do-while, continue jumps to the condition, so the comma before the next member is
        // still taken.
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
  return Status::success();
}

ListReplyReader::ListReplyReader(std::function<void(const ListedItem&)> onItem)
    : m_onItem(std::move(onItem)) {}

namespace {

size_t skipBlanks(const std::string& s, size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) i++;
  return i;
}

}  // namespace

void ListReplyReader::feed(std::string_view chunk) {
  // After an error further pieces are ignored, and finish reports it.
  if (!m_error.empty()) return;
  m_buf.append(chunk);
  if (m_state == State::Whole) return;
  if (m_state == State::Head) {
    // The reply as the library writes it: {"list": [ …; any other shape is read whole at the end.
    size_t i = skipBlanks(m_buf, 0);
    // The opening is matched from the start of the buffer on each piece, so no half-matched token
    // has to be remembered.
    for (std::string_view part : {std::string_view("{"), std::string_view("\"list\""),
                                  std::string_view(":"), std::string_view("[")}) {
      i = skipBlanks(m_buf, i);
      if (m_buf.size() - i < part.size()) {
        // Too little text for the token may still grow into it: {"li waits for more, while {"it
        // can't become "list" and switches to Whole.
        if (m_buf.compare(i, std::string::npos, part.substr(0, m_buf.size() - i)) != 0)
          m_state = State::Whole;
        return;
      }
      if (m_buf.compare(i, part.size(), part) != 0) {
        m_state = State::Whole;
        return;
      }
      i += part.size();
    }
    m_pos = i;
    m_scan = i;
    m_state = State::Items;
  }
  while (m_state == State::Items) {
    // Depth 0 means between items. When a piece ended inside an object the depth is above 0, and
    // this part is passed over to resume the scan.
    if (m_depth == 0) {
      size_t i = skipBlanks(m_buf, m_pos);
      if (i >= m_buf.size()) break;
      char c = m_buf[i];
      if (m_afterItem && c == ',') {
        m_afterItem = false;
        m_pos = i + 1;
        continue;
      }
      // Without a preceding item, ']' closes only an empty list; after a comma, as in [{},], it
      // falls through to the error below.
      if (c == ']' && (m_afterItem || m_items == 0)) {
        m_pos = i + 1;
        m_state = State::Tail;
        break;
      }
      if (m_afterItem || c == ']') {
        m_error = "expected ',' or ']' at byte " + std::to_string(m_dropped + i + 1);
        return;
      }
      if (c != '{') {
        m_state = State::Whole;  // an item that isn't an object: the whole reader decides
        return;
      }
      m_pos = i;
      m_scan = i;
    }
    // Find the end of the object that starts at m_pos, strings and nesting respected.
    size_t j = m_scan;
    // The scan position, depth and string flags outlast the call, so this loop looks at each byte
    // once, however many pieces an item comes in.
    for (; j < m_buf.size(); j++) {
      char c = m_buf[j];
      if (m_inString) {
        if (m_escaped)
          m_escaped = false;
        else if (c == '\\')
          m_escaped = true;
        else if (c == '"')
          m_inString = false;
      } else if (c == '"') {
        m_inString = true;
      } else if (c == '{' || c == '[') {
        // Both bracket kinds share one count. A mismatch such as {] passes here and is refused by
        // readItem.
        m_depth++;
      } else if ((c == '}' || c == ']') && --m_depth == 0) {
        break;
      }
    }
    if (j >= m_buf.size()) {
      // The object isn't complete yet. m_pos stays at its start, which keeps its text in the
      // buffer until the rest arrives.
      m_scan = j;
      break;
    }
    Scanner s(std::string_view(m_buf).substr(m_pos, j + 1 - m_pos));
    Scratch sc;
    if (!readItem(s, sc, m_onItem) || !s.atEnd()) {
      // The message holds two positions: the scanner's counts within the item, the second tells
      // where the item starts in the whole reply.
      m_error = (s.error.empty() ? std::string("malformed item") : s.error) +
                " of the item at byte " + std::to_string(m_dropped + m_pos + 1);
      return;
    }
    m_items++;
    m_afterItem = true;
    m_pos = j + 1;
    // Drop what was read once it is most of the buffer: the reply is never held whole.
    if (m_pos > 65536 && m_pos * 2 > m_buf.size()) {
      // Fewer bytes are moved than dropped: with 100,000 of 150,000 read, 50,000 move. This must
      // come after onItem, whose views may point into the buffer.
      m_buf.erase(0, m_pos);
      // Keeps later error positions relative to the whole reply rather than to the shortened
      // buffer.
      m_dropped += m_pos;
      m_pos = 0;
    }
    m_scan = m_pos;
  }
}

Status ListReplyReader::finish() {
  if (!m_error.empty()) return err(m_error);
  // Head at this point means the text ended within the opening, or was empty; the whole reader
  // then supplies the error.
  if (m_state == State::Whole || m_state == State::Head) return readListReply(m_buf, m_onItem);
  auto at = [&](size_t i) { return " at byte " + std::to_string(m_dropped + i + 1); };
  if (m_state != State::Tail) return err("the reply ends inside the list" + at(m_buf.size()));
  // m_pos stands just past the list's ']', and apart from blanks only the closing brace is
  // accepted from there.
  size_t i = skipBlanks(m_buf, m_pos);
  if (i >= m_buf.size() || m_buf[i] != '}') return err("expected '}' after the list" + at(i));
  if (skipBlanks(m_buf, i + 1) != m_buf.size())
    return err("text after the reply" + at(skipBlanks(m_buf, i + 1)));
  return Status::success();
}

}  // namespace vfs::library
