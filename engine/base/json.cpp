/*
 * Turns request text into JSON values and reads typed fields out of them. Text passes a nesting
 * check before it is parsed, and failures come back as error results instead of exceptions.
 * Decoder then looks up members by name and copies each into a caller's variable, which keeps its
 * earlier value when the member is missing or of the wrong type. The first error is kept and later
 * reads do nothing, so calls can be chained and the error checked once at the end.
 */
#include "base/json.h"

#include "base/strings.h"

#include <cctype>

namespace vfs {

// The replace handler writes U+FFFD for invalid UTF-8, where the library's default would throw. An
// indent of -1 keeps the output on one line.
std::string dumpCompact(const Json& j) {
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string dumpIndented(const Json& j) {
  return j.dump(2, ' ', false, Json::error_handler_t::replace);
}

// Where arrays and objects first nest deeper than kMaxJsonDepth, or npos. Brackets inside
// strings don't count; malformed text is left for the parser to report.
static size_t tooDeepAt(const std::string& text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    if (inString) {
      if (c == '\\')
        i++;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"')
      inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return i;
    } else if (c == ']' || c == '}')
      depth--;
  }
  return std::string::npos;
}

Result<Json> parseJson(const std::string& text) {
  // Runs before the parser, so text nested too deeply never becomes a value. The index counts from
  // 0 and the message from 1: a bracket at index 0 is byte 1.
  if (size_t at = tooDeepAt(text); at != std::string::npos)
    return err("parse error at byte " + std::to_string(at + 1) +
               ": arrays and objects nested deeper than " + std::to_string(kMaxJsonDepth) +
               " levels");
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    // Parse again to learn the reason; only this slow path pays for the exception.
    try {
      Json ignored = Json::parse(text);
      (void)ignored;
    } catch (const Json::exception& e) {
      // Syntax errors are parse_error, but a number too large for a double ("1e999")
      // is out_of_range: catch them all, and drop the "[json.exception.<kind>.<n>] " tag.
      std::string what = e.what();
      auto tagEnd = what.find("] ");
      if (what.rfind("[json.exception.", 0) == 0 && tagEnd != std::string::npos)
        what.erase(0, tagEnd + 2);
      return err(what);
    }
    return err("invalid JSON");
  }
  return j;
}

// An exact match wins over one that differs only in case. With "ID" and "Id" present, asking for
// "Id" finds "Id", while "id" finds whichever comes first in iteration order. Anything but an
// object gives nullptr.
const Json* findKey(const Json& obj, const std::string& key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  if (it != obj.end()) return &*it;
  for (auto i = obj.begin(); i != obj.end(); ++i)
    if (equalFold(i.key(), key)) return &i.value();
  return nullptr;
}

std::string jsonTypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "bool";
    case Json::value_t::string:
      return "string";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "number";
    case Json::value_t::array:
      return "array";
    case Json::value_t::object:
      return "object";
    default:
      return "value";
  }
}

// An explicit null counts as missing, so the getters built on this leave their target alone for
// both.
const Json* Decoder::member(const char* key) {
  if (!m_error.empty()) return nullptr;
  const Json* v = findKey(m_obj, key);
  if (!v || v->is_null()) return nullptr;
  return v;
}

// With path "a.b", key "c" is reported as "a.b.c".
std::string Decoder::qualified(const char* key) const {
  return m_path.empty() ? key : m_path + "." + key;
}

Decoder& Decoder::fail(const char* key, const char* want, const Json& got) {
  if (m_error.empty())
    m_error =
        "cannot use " + jsonTypeName(got) + " as " + want + " in field \"" + qualified(key) + "\"";
  return *this;
}

Decoder& Decoder::reject(const char* key, const std::string& reason) {
  if (m_error.empty()) m_error = "field \"" + qualified(key) + "\": " + reason;
  return *this;
}

Decoder& Decoder::get(const char* key, std::string& out) {
  const Json* v = member(key);
  if (!v) return *this;
  if (!v->is_string()) return fail(key, "string", *v);
  out = v->get<std::string>();
  return *this;
}

Decoder& Decoder::get(const char* key, bool& out) {
  const Json* v = member(key);
  if (!v) return *this;
  if (!v->is_boolean()) return fail(key, "bool", *v);
  out = v->get<bool>();
  return *this;
}

Decoder& Decoder::get(const char* key, int64_t& out) {
  const Json* v = member(key);
  if (!v) return *this;
  // The unsigned test must come first because is_number_integer() is also true for unsigned
  // values. 9223372036854775808, one above INT64_MAX, is refused here; read as int64_t it would
  // turn negative. Floats such as 1.0 match neither test and are refused.
  if (v->is_number_unsigned()) {
    uint64_t u = v->get<uint64_t>();
    if (u > static_cast<uint64_t>(INT64_MAX)) return fail(key, "64-bit integer", *v);
    out = static_cast<int64_t>(u);
    return *this;
  }
  if (v->is_number_integer()) {
    out = v->get<int64_t>();
    return *this;
  }
  return fail(key, "integer", *v);
}

Decoder& Decoder::get(const char* key, int& out) {
  // Starts from out, so a missing key writes the same value back. 2147483648 fits the wide read
  // but fails the range check, leaving out unchanged.
  int64_t wide = out;
  get(key, wide);
  if (ok()) {
    if (wide < INT32_MIN || wide > INT32_MAX) {
      m_error = "number out of range for field \"" + qualified(key) + "\"";
      return *this;
    }
    out = static_cast<int>(wide);
  }
  return *this;
}

Decoder& Decoder::get(const char* key, double& out) {
  const Json* v = member(key);
  if (!v) return *this;
  if (!v->is_number()) return fail(key, "number", *v);
  out = v->get<double>();
  return *this;
}

Decoder& Decoder::get(const char* key, std::vector<std::string>& out) {
  const Json* v = member(key);
  if (!v) return *this;
  if (!v->is_array()) return fail(key, "array of strings", *v);
  // Collected in a local first, so a bad element halfway leaves out untouched. A null element
  // becomes an empty string, keeping later positions in place.
  std::vector<std::string> items;
  for (const auto& e : *v) {
    if (e.is_null()) {
      items.emplace_back();
      continue;
    }
    if (!e.is_string()) return fail(key, "array of strings", *v);
    items.push_back(e.get<std::string>());
  }
  out = std::move(items);
  return *this;
}

Decoder& Decoder::get(const char* key, std::map<std::string, std::string>& out) {
  const Json* v = member(key);
  if (!v) return *this;
  if (!v->is_object()) return fail(key, "object of strings", *v);
  std::map<std::string, std::string> m;
  for (auto it = v->begin(); it != v->end(); ++it) {
    if (it.value().is_null()) {
      m[it.key()] = "";
      continue;
    }
    if (!it.value().is_string()) return fail(key, "object of strings", *v);
    m[it.key()] = it.value().get<std::string>();
  }
  out = std::move(m);
  return *this;
}

Decoder& Decoder::get(const char* key, std::optional<std::string>& out) {
  const Json* v = member(key);
  // Checked here as well as in the inner get(), since a missing key isn't an error there and would
  // otherwise set out to an empty string.
  if (!v) return *this;
  std::string s;
  get(key, s);
  if (ok()) out = std::move(s);
  return *this;
}

Decoder& Decoder::get(const char* key, std::optional<bool>& out) {
  const Json* v = member(key);
  if (!v) return *this;
  bool b = false;
  get(key, b);
  if (ok()) out = b;
  return *this;
}

Decoder& Decoder::get(const char* key, std::optional<int64_t>& out) {
  const Json* v = member(key);
  if (!v) return *this;
  int64_t n = 0;
  get(key, n);
  if (ok()) out = n;
  return *this;
}

// Uses findKey() directly instead of member(), so an explicit null is stored as a JSON null and
// can be told from a missing key, which leaves out as it was.
Decoder& Decoder::raw(const char* key, std::optional<Json>& out) {
  if (!m_error.empty()) return *this;
  const Json* v = findKey(m_obj, key);
  if (v) out = *v;
  return *this;
}

// Returns an empty string when j is acceptable. Null passes too: findKey() finds nothing in it, so
// it reads like an object without members.
std::string requireObject(const Json& j) {
  if (j.is_null() || j.is_object()) return "";
  return "cannot use " + jsonTypeName(j) + " as an object";
}

}  // namespace vfs
