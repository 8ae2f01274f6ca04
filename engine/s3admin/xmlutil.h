// Small pugixml helpers shared by the S3 operations.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>

#include <pugixml.hpp>

namespace vfs::s3admin {

inline const char* kS3Namespace = "http://s3.amazonaws.com/doc/2006-03-01/";

// The document as compact XML with its declaration.
inline std::string xmlText(const pugi::xml_document& doc) {
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw);
  return out.str();
}

inline pugi::xml_node addText(pugi::xml_node parent, const char* name, const std::string& value) {
  pugi::xml_node n = parent.append_child(name);
  n.text().set(value.c_str());
  return n;
}

// A whole number child, 0 when absent or malformed (and clipped to 32 bits).
inline int childInt(pugi::xml_node n, const char* name) {
  const char* v = n.child_value(name);
  if (!v || !*v) return 0;
  long long x = std::strtoll(v, nullptr, 10);
  if (x > 2147483647LL || x < -2147483647LL) return 0;
  return static_cast<int>(x);
}

inline long long childInt64(pugi::xml_node n, const char* name) {
  const char* v = n.child_value(name);
  if (!v || !*v) return 0;
  return std::strtoll(v, nullptr, 10);
}

}  // namespace vfs::s3admin
