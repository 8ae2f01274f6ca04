// JSON for the engine: ordered objects (members come out in the order they were set),
// and a small strict decoder that matches keys exactly first, then without regard to case.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace vfs {

using Json = nlohmann::ordered_json;

// Compact one-line JSON (invalid UTF-8 is replaced, never thrown on).
std::string dumpCompact(const Json& j);
// Two-space indentation, no final newline.
std::string dumpIndented(const Json& j);
// Parses text; the error carries the parser's reason. Arrays and objects nested deeper than
// kMaxJsonDepth are refused: copying and writing a value recurse once per level, so a line of
// brackets would otherwise exhaust a thread's stack.
constexpr int kMaxJsonDepth = 512;
Result<Json> parseJson(const std::string& text);

// Finds a member: exact key first, then the first key equal without regard to ASCII case.
const Json* findKey(const Json& obj, const std::string& key);

std::string jsonTypeName(const Json& j);

// Decodes members of one object into plain values. The first failure is kept and
// later calls do nothing; absent and null members leave the target untouched.
class Decoder {
 public:
  explicit Decoder(const Json& obj, std::string path = "") : m_obj(obj), m_path(std::move(path)) {}

  Decoder& get(const char* key, std::string& out);
  Decoder& get(const char* key, bool& out);
  Decoder& get(const char* key, int64_t& out);
  Decoder& get(const char* key, int& out);
  Decoder& get(const char* key, double& out);
  Decoder& get(const char* key, std::vector<std::string>& out);
  Decoder& get(const char* key, std::map<std::string, std::string>& out);
  Decoder& get(const char* key, std::optional<std::string>& out);
  Decoder& get(const char* key, std::optional<bool>& out);
  Decoder& get(const char* key, std::optional<int64_t>& out);
  // Keeps the raw value of a member (absent: left as is).
  Decoder& raw(const char* key, std::optional<Json>& out);
  // Decodes a nested object with fn(Decoder&); a non-object fails.
  template <class Fn>
  Decoder& object(const char* key, Fn&& fn) {
    const Json* v = member(key);
    if (!v) return *this;
    if (!v->is_object()) return fail(key, "object", *v);
    Decoder sub(*v, qualified(key));
    fn(sub);
    if (!sub.ok() && m_error.empty()) m_error = sub.error();
    return *this;
  }
  // Decodes an array of objects with fn(Decoder&, T&).
  template <class T, class Fn>
  Decoder& array(const char* key, std::vector<T>& out, Fn&& fn) {
    const Json* v = member(key);
    if (!v) return *this;
    if (!v->is_array()) return fail(key, "array", *v);
    std::vector<T> items;
    for (size_t i = 0; i < v->size(); i++) {
      const Json& item = (*v)[i];
      T t{};
      if (item.is_null()) {
        items.push_back(std::move(t));
        continue;
      }
      if (!item.is_object()) return fail(key, "array of objects", item);
      Decoder sub(item, qualified(key) + "[" + std::to_string(i) + "]");
      fn(sub, t);
      if (!sub.ok()) {
        m_error = sub.error();
        return *this;
      }
      items.push_back(std::move(t));
    }
    out = std::move(items);
    return *this;
  }

  // Records a failure of the caller's own check of a member (kept only when it is the first).
  Decoder& reject(const char* key, const std::string& reason);

  bool ok() const { return m_error.empty(); }
  const std::string& error() const { return m_error; }

 private:
  const Json* member(const char* key);
  Decoder& fail(const char* key, const char* want, const Json& got);
  std::string qualified(const char* key) const;

  const Json& m_obj;
  std::string m_path;
  std::string m_error;
};

// A JSON array of toJson(item) for each item, in order (toJson is found beside the item's type).
template <class T>
Json toJsonArray(const std::vector<T>& items) {
  Json a = Json::array();
  for (const auto& item : items) a.push_back(toJson(item));
  return a;
}

// Checks that params are an object (or absent/null): the zero record otherwise fails.
// Returns an empty string when fine, else the reason.
std::string requireObject(const Json& j);

}  // namespace vfs
