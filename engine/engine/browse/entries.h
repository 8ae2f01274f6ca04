// The records of browsing: a location, entries and listings, item details, folder sizes and
// usage, what a connection can do; and their JSON.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace vfs::engine {

struct Location {
  std::string connection;
  std::string path;
};
void decode(Decoder& d, Location& l);

struct Entry {
  std::string name;
  std::string path;
  bool isDir = false;
  bool isBucket = false;
  int64_t size = -1;
  std::string modTime;  // RFC 3339; empty when unknown
  std::string mimeType;
};

// The members of an entry's record in their order, each as f(key, value): the one description
// of an entry that its document and its streamed text are both written from.
template <class F>
void forEachMember(const Entry& e, F&& f) {
  f("name", e.name);
  f("path", e.path);
  f("isDir", e.isDir);
  if (e.isBucket) f("isBucket", true);
  f("size", e.size);
  if (!e.modTime.empty()) f("modTime", e.modTime);
  if (!e.mimeType.empty()) f("mimeType", e.mimeType);
}

// What a connection can do, as the application sees it.
struct ConnectionFeatures {
  bool publicLink = false;
  bool serverSideCopy = false;
  bool serverSideMove = false;
  bool bucketBased = false;
  bool s3 = false;
  bool about = false;
};

struct Listing {
  std::string connection;
  std::string path;
  std::vector<Entry> entries;
  ConnectionFeatures features;
};

struct Info {
  Entry entry;
  std::map<std::string, std::string> hashes;
  std::string tier;
  std::map<std::string, std::string> metadata;
};

struct FolderSize {
  int64_t objects = 0;
  int64_t bytes = 0;
  int64_t sizeless = 0;
};

struct Usage {
  std::optional<int64_t> total, used, free, objects;
};

Json toJson(const Entry& e);
Json toJson(const ConnectionFeatures& f);
Json toJson(const Listing& l);
Json toJson(const Info& i);
Json toJson(const FolderSize& s);
Json toJson(const Usage& u);

// Sorts entries stably: folders first, then by lower-cased name.
void sortEntries(std::vector<Entry>& entries);

}  // namespace vfs::engine
