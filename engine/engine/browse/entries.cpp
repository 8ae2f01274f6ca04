/*
 * Turns browsing records into JSON documents and sorts entries in place. A listing's document is
 * built from its entries' and features' documents, and an item's details extend its entry's
 * document, so a member added to the entry record reaches both. Values that are empty or not set
 * are left out rather than written as null.
 */
#include "engine/browse/entries.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace vfs::engine {

namespace {

Json stringMapJson(const std::map<std::string, std::string>& m) {
  Json j = Json::object();
  for (const auto& [k, v] : m) j[k] = v;
  return j;
}

}  // namespace

void decode(Decoder& d, Location& l) { d.get("connection", l.connection).get("path", l.path); }

Json toJson(const Entry& e) {
  Json j = Json::object();
  forEachMember(e, [&](const char* key, const auto& value) { j[key] = value; });
  return j;
}

Json toJson(const ConnectionFeatures& f) {
  return Json{{"publicLink", f.publicLink},
              {"serverSideCopy", f.serverSideCopy},
              {"serverSideMove", f.serverSideMove},
              {"bucketBased", f.bucketBased},
              {"s3", f.s3},
              {"about", f.about}};
}

Json toJson(const Listing& l) {
  Json entries = Json::array();
  for (const auto& e : l.entries) entries.push_back(toJson(e));
  Json j = Json::object();
  j["connection"] = l.connection;
  j["path"] = l.path;
  j["entries"] = std::move(entries);
  j["features"] = toJson(l.features);
  return j;
}

// The details sit beside the entry's own members in one flat object, not in a nested one.
Json toJson(const Info& i) {
  Json j = toJson(i.entry);
  if (!i.hashes.empty()) j["hashes"] = stringMapJson(i.hashes);
  if (!i.tier.empty()) j["tier"] = i.tier;
  if (!i.metadata.empty()) j["metadata"] = stringMapJson(i.metadata);
  return j;
}

Json toJson(const FolderSize& s) {
  return Json{{"objects", s.objects}, {"bytes", s.bytes}, {"sizeless", s.sizeless}};
}

// A zero that is set is still written, so a full disk differs from one whose free space is
// unknown.
Json toJson(const Usage& u) {
  Json j = Json::object();
  if (u.total) j["total"] = *u.total;
  if (u.used) j["used"] = *u.used;
  if (u.free) j["free"] = *u.free;
  if (u.objects) j["objects"] = *u.objects;
  return j;
}

void sortEntries(std::vector<Entry>& entries) {
  auto lower = [](const std::string& s) {
    std::string out = s;
    // The inner cast matters: tolower is undefined for negative values, which UTF-8 bytes give
    // where char is signed.
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); i++) keys.emplace_back(lower(entries[i].name), i);
  // order[i] is the index of the entry that belongs at position i.
  std::vector<size_t> order(entries.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (entries[a].isDir != entries[b].isDir) return entries[a].isDir;
    return keys[a].first < keys[b].first;
  });
  // Each entry moves to its place along the permutation's cycles: no second array of entries.
  for (size_t i = 0; i < order.size(); i++) {
    if (order[i] == i) continue;
    // With order {2, 0, 1}, entry 0 is held aside, entry 2 moves to 0, entry 1 to 2, and the held
    // entry to 1. Setting order[j] to j marks a place as done, so the outer loop skips it.
    Entry first = std::move(entries[i]);
    size_t j = i;
    while (order[j] != i) {
      size_t from = order[j];
      entries[j] = std::move(entries[from]);
      order[j] = j;
      j = from;
    }
    entries[j] = std::move(first);
    order[j] = j;
  }
}

}  // namespace vfs::engine
