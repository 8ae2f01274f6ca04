// A listed folder and its items, the reply of "list"; beside it the small records of "stat",
// "size" and "about".
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "Client/Codec.h"

namespace vfsapp {

struct Features {
  bool publicLink = false;
  bool serverSideCopy = false;
  bool serverSideMove = false;
  bool bucketBased = false;
  bool s3 = false;
  bool about = false;

  static void members(auto& self, auto& v) {
    v("publicLink", self.publicLink);
    v("serverSideCopy", self.serverSideCopy);
    v("serverSideMove", self.serverSideMove);
    v("bucketBased", self.bucketBased);
    v("s3", self.s3);
    v("about", self.about);
  }
  bool operator==(const Features&) const = default;
};

struct Entry {
  QString name;
  QString path;
  bool isDir = false;
  std::optional<bool> isBucket;
  qint64 size = 0;  // negative when unknown
  std::optional<Timestamp> modTime;
  std::optional<QString> mimeType;

  static void members(auto& self, auto& v) {
    v("name", self.name);
    v("path", self.path);
    v("isDir", self.isDir);
    v("isBucket", self.isBucket);
    v("size", self.size);
    v("modTime", self.modTime);
    v("mimeType", self.mimeType);
  }
  bool operator==(const Entry&) const = default;
  const QString& identity() const { return path; }
};

struct Listing {
  QString connection;
  QString path;
  QList<Entry> entries;
  Features features;

  static void members(auto& self, auto& v) {
    v("connection", self.connection);
    v("path", self.path);
    v("entries", self.entries);
    v("features", self.features);
  }
  // Entries of one type hold one shared text of it instead of a copy each (a folder of 100,000
  // files has a handful of types).
  void decoded() {
    QHash<QString, QString> types;
    for (Entry& e : entries) {
      if (!e.mimeType) continue;
      const auto it = types.constFind(*e.mimeType);
      if (it == types.constEnd())
        types.insert(*e.mimeType, *e.mimeType);
      else
        e.mimeType = *it;
    }
  }
};

// The reply of "stat": the members of Entry at the top level, then the details.
struct Info {
  Entry entry;
  std::optional<StringMap> hashes;
  std::optional<QString> tier;
  std::optional<StringMap> metadata;

  static void members(auto& self, auto& v) {
    Entry::members(self.entry, v);
    v("hashes", self.hashes);
    v("tier", self.tier);
    v("metadata", self.metadata);
  }
};

struct FolderSize {
  qint64 objects = 0;
  qint64 bytes = 0;
  qint64 sizeless = 0;

  static void members(auto& self, auto& v) {
    v("objects", self.objects);
    v("bytes", self.bytes);
    v("sizeless", self.sizeless);
  }
};

struct Usage {
  std::optional<qint64> total;
  std::optional<qint64> used;
  std::optional<qint64> free;
  std::optional<qint64> objects;

  static void members(auto& self, auto& v) {
    v("total", self.total);
    v("used", self.used);
    v("free", self.free);
    v("objects", self.objects);
  }
};

inline size_t qHash(const Features& f, size_t seed = 0) { return codec::hashRecord(f, seed); }
inline size_t qHash(const Entry& e, size_t seed = 0) { return codec::hashRecord(e, seed); }

}  // namespace vfsapp
