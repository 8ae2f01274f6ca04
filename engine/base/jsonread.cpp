/*
 * Each reader looks its member up through one helper, which gives null for a non-object and for an
 * absent key alike, then checks the JSON type before converting. The check has to come first,
 * because the library's get throws on a mismatched type.
 */
#include "base/jsonread.h"

namespace vfs {

namespace {

// The member, or null when obj isn't an object or lacks it.
const Json* at(const Json& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  // Points into obj, so it holds only while obj lives and isn't changed.
  return it == obj.end() ? nullptr : &*it;
}

}  // namespace

std::string jsonText(const Json& obj, const char* key) {
  const Json* v = at(obj, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

int64_t jsonInt(const Json& obj, const char* key, int64_t fallback) {
  const Json* v = at(obj, key);
  if (!v || !v->is_number()) return fallback;
  // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
  return v->is_number_float() ? static_cast<int64_t>(v->get<double>()) : v->get<int64_t>();
}

double jsonReal(const Json& obj, const char* key) {
  const Json* v = at(obj, key);
  return v && v->is_number() ? v->get<double>() : 0.0;
}

bool jsonFlag(const Json& obj, const char* key) {
  const Json* v = at(obj, key);
  return v && v->is_boolean() && v->get<bool>();
}

std::vector<std::string> jsonTexts(const Json& obj, const char* key) {
  std::vector<std::string> out;
  const Json* v = at(obj, key);
  if (!v || !v->is_array()) return out;
  for (const auto& item : *v)
    if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

std::map<std::string, std::string> jsonTextMap(const Json& obj, const char* key) {
  std::map<std::string, std::string> out;
  const Json* v = at(obj, key);
  if (!v || !v->is_object()) return out;
  // An iterator rather than a range loop, because the member's key is needed too.
  for (auto it = v->begin(); it != v->end(); ++it)
    if (it->is_string()) out[it.key()] = it->get<std::string>();
  return out;
}

}  // namespace vfs
