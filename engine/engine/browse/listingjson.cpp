#include "engine/browse/listingjson.h"

namespace vfs::engine {

namespace {

constexpr size_t kDrainAt = 64 << 10;

void writeJson(JsonWriter& w, const Entry& e) {
  w.beginObject();
  forEachMember(e, [&](const char* key, const auto& value) { w.key(key).value(value); });
  w.endObject();
}

// Room for the compact record: the members' texts and their keys and punctuation (names that
// need escapes may take a little more).
size_t compactSize(const Listing& l) {
  size_t n = 128 + l.connection.size() + l.path.size();
  for (const auto& e : l.entries)
    n += 112 + e.name.size() + e.path.size() + e.modTime.size() + e.mimeType.size();
  return n;
}

}  // namespace

void writeJson(JsonWriter& w, const Listing& l, const std::function<void(std::string&)>& drain) {
  if (!drain) w.text().reserve(w.text().size() + compactSize(l));
  w.beginObject();
  w.key("connection").value(l.connection);
  w.key("path").value(l.path);
  w.key("entries").beginArray();
  for (const auto& e : l.entries) {
    writeJson(w, e);
    if (drain && w.text().size() >= kDrainAt) drain(w.text());
  }
  w.endArray();
  w.key("features").value(toJson(l.features));
  w.endObject();
  if (drain) drain(w.text());
}

}  // namespace vfs::engine
