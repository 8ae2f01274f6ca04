// JSON text written piece by piece, for results too large to build as a document first (a
// folder of 100,000 entries): the writer gives exactly the bytes dumpCompact (indent < 0) or
// dumpIndented (indent 2) give for the document its calls describe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace vfs {

class JsonWriter {
 public:
  // Appends to out, which the caller may drain (write out and clear) between values.
  explicit JsonWriter(std::string& out, int indent = -1) : m_out(out), m_indent(indent) {}

  JsonWriter& beginObject() { return open('{'); }
  JsonWriter& endObject() { return close('}'); }
  JsonWriter& beginArray() { return open('['); }
  JsonWriter& endArray() { return close(']'); }
  JsonWriter& key(std::string_view k);

  JsonWriter& value(std::string_view s);
  JsonWriter& value(const std::string& s) { return value(std::string_view(s)); }
  JsonWriter& value(const char* s) { return value(std::string_view(s)); }
  JsonWriter& value(bool b);
  JsonWriter& value(int64_t n);
  // A document, written at the current depth.
  JsonWriter& value(const Json& j);

  std::string& text() { return m_out; }

 private:
  JsonWriter& open(char c);
  JsonWriter& close(char c);
  // The separator and indentation before an array element, or nothing after a key.
  void separate();
  void newline(size_t depth);
  void quoted(std::string_view s);

  std::string& m_out;
  int m_indent;
  std::vector<size_t> m_counts;  // items written so far in each open object or array
  bool m_afterKey = false;
};

}  // namespace vfs
