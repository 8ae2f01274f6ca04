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
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x80 || c == '"' || c == '\\') return false;
  }
  return true;
}

}  // namespace

void JsonWriter::newline(size_t depth) {
  out_.push_back('\n');
  out_.append(depth * static_cast<size_t>(indent_), ' ');
}

void JsonWriter::separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (counts_.empty()) return;
  if (counts_.back()++ > 0) out_.push_back(',');
  if (indent_ >= 0) newline(counts_.size());
}

void JsonWriter::quoted(std::string_view s) {
  if (plain(s)) {
    out_.push_back('"');
    out_.append(s);
    out_.push_back('"');
    return;
  }
  // Escapes and replacement of invalid UTF-8 exactly as the document's own dump does them.
  dumpInto(out_, Json(std::string(s)), -1, 0);
}

JsonWriter& JsonWriter::open(char c) {
  separate();
  out_.push_back(c);
  counts_.push_back(0);
  return *this;
}

JsonWriter& JsonWriter::close(char c) {
  size_t n = counts_.empty() ? 0 : counts_.back();
  if (!counts_.empty()) counts_.pop_back();
  if (n > 0 && indent_ >= 0) newline(counts_.size());
  out_.push_back(c);
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view k) {
  separate();
  quoted(k);
  if (indent_ >= 0) {
    out_.append(": ");
  } else {
    out_.push_back(':');
  }
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view s) {
  separate();
  quoted(s);
  return *this;
}

JsonWriter& JsonWriter::value(bool b) {
  separate();
  out_.append(b ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::value(int64_t n) {
  separate();
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, end);
  return *this;
}

JsonWriter& JsonWriter::value(const Json& j) {
  separate();
  dumpInto(out_, j, indent_, counts_.size() * static_cast<size_t>(indent_ < 0 ? 0 : indent_));
  return *this;
}

}  // namespace vfs
