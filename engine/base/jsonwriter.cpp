/*
 * Builds JSON text by appending to the caller's string, while a stack of item counts, one per open
 * container, decides where commas and line breaks go. Keys and values pass through separate()
 * before they write anything, and a key sets a flag that lets its value follow directly. None of
 * this state is read back from the text, so the string may be emptied between calls. Nesting isn't
 * checked: the caller must pair opens with closes and give each key a value.
 */
#include "base/jsonwriter.h"

#include <charconv>

namespace vfs {

namespace {

// Writes a document with the serializer Json::dump uses, at a given indentation.
void dumpInto(std::string& out, const Json& j, int indent, size_t currentIndent) {
  nlohmann::detail::serializer<Json> s(nlohmann::detail::output_adapter<char, std::string>(out),
                                       ' ', Json::error_handler_t::replace);
  if (indent >= 0) {
    s.dump(j, true, false, static_cast<unsigned>(indent), static_cast<unsigned>(currentIndent));
  } else {
    s.dump(j, false, false, 0);
  }
}

// Printable ASCII other than the quote and the backslash is written as it is.
bool plain(std::string_view s) {
  for (char c : s) {
    // As a signed char, a byte from 0x80 up would be negative and compare as below 0x20.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x80 || c == '"' || c == '\\') return false;
  }
  return true;
}

}  // namespace

void JsonWriter::newline(size_t depth) {
  m_out.push_back('\n');
  // Needs m_indent >= 0, which callers check: a negative one would turn into a huge size_t.
  m_out.append(depth * static_cast<size_t>(m_indent), ' ');
}

void JsonWriter::separate() {
  if (m_afterKey) {
    // The key already wrote the comma and counted the member, so its value must do neither.
    m_afterKey = false;
    return;
  }
  if (m_counts.empty()) return;
  // The old count is tested: the first item sees 0 and gets no comma, the second sees 1 and does.
  if (m_counts.back()++ > 0) m_out.push_back(',');
  if (m_indent >= 0) newline(m_counts.size());
}

void JsonWriter::quoted(std::string_view s) {
  if (plain(s)) {
    m_out.push_back('"');
    m_out.append(s);
    m_out.push_back('"');
    return;
  }
  // Escapes and replacement of invalid UTF-8 exactly as the document's own dump does them.
  dumpInto(m_out, Json(std::string(s)), -1, 0);
}

JsonWriter& JsonWriter::open(char c) {
  separate();
  m_out.push_back(c);
  m_counts.push_back(0);
  return *this;
}

JsonWriter& JsonWriter::close(char c) {
  size_t n = m_counts.empty() ? 0 : m_counts.back();
  // Popped before the line break, so the bracket lines up with the container's own start. An empty
  // container gets no break and stays {} or [].
  if (!m_counts.empty()) m_counts.pop_back();
  if (n > 0 && m_indent >= 0) newline(m_counts.size());
  m_out.push_back(c);
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view k) {
  separate();
  quoted(k);
  if (m_indent >= 0) {
    m_out.append(": ");
  } else {
    m_out.push_back(':');
  }
  m_afterKey = true;
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view s) {
  separate();
  quoted(s);
  return *this;
}

JsonWriter& JsonWriter::value(bool b) {
  separate();
  m_out.append(b ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::value(int64_t n) {
  separate();
  // The longest int64_t takes 20 characters with its sign; to_chars adds no terminating null.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  m_out.append(buf, end);
  return *this;
}

JsonWriter& JsonWriter::value(const Json& j) {
  separate();
  // Lines inside j start from the current depth: two open containers at indent 2 give a base of 4
  // spaces.
  dumpInto(m_out, j, m_indent, m_counts.size() * static_cast<size_t>(m_indent < 0 ? 0 : m_indent));
  return *this;
}

}  // namespace vfs
