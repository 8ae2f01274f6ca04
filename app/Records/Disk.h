// The disk tools' records as the engine sends them: the volumes of a host, the sweep (caches and
// leftovers measured per category) and the home folder's largest items. Every member is
// required; members the records don't name are ignored.
#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <optional>

#include "Client/Codec.h"

namespace vfsapp {

// One mounted file system; sizes in bytes. Identified in lists by its mount point.
struct Volume {
  QString name;
  QString mount;
  qint64 total = 0;
  qint64 used = 0;
  qint64 free = 0;

  static void members(auto& self, auto& v) {
    v("name", self.name);
    v("mount", self.mount);
    v("total", self.total);
    v("used", self.used);
    v("free", self.free);
  }
  bool operator==(const Volume&) const = default;
  const QString& identity() const { return mount; }
};

// One measured item: an absolute path on the scanned host and its size in bytes; a sweep item
// also carries "<device>:<inode>" of what was measured, which a move checks first.
struct SweepItem {
  QString path;
  qint64 bytes = 0;
  std::optional<QString> fileId;

  static void members(auto& self, auto& v) {
    v("path", self.path);
    v("bytes", self.bytes);
    v("fileId", self.fileId);
  }
  bool operator==(const SweepItem&) const = default;
  const QString& identity() const { return path; }
};

// One measured category. `safety` is "safe", "review" or "info" (only shown, never moved), passed
// through unchanged whatever it holds; `bytes` is the sum of the items, largest first.
struct SweepResult {
  QString id;
  QString title;
  QString detail;
  QString safety;
  qint64 bytes = 0;
  QList<SweepItem> items;

  static void members(auto& self, auto& v) {
    v("id", self.id);
    v("title", self.title);
    v("detail", self.detail);
    v("safety", self.safety);
    v("bytes", self.bytes);
    v("items", self.items);
  }
  bool operator==(const SweepResult&) const = default;
  const QString& identity() const { return id; }
};

// A whole sweep: the host's kernel name ("Linux", "Darwin"), its home folder and the categories
// in the engine's order.
struct Sweep {
  QString os;
  QString home;
  QList<SweepResult> categories;

  static void members(auto& self, auto& v) {
    v("os", self.os);
    v("home", self.home);
    v("categories", self.categories);
  }
};

inline size_t qHash(const Volume& v, size_t seed = 0) {
  return qHashMulti(seed, v.name, v.mount, v.total, v.used, v.free);
}
inline size_t qHash(const SweepItem& i, size_t seed = 0) {
  return qHashMulti(seed, i.path, i.bytes, i.fileId.value_or(QString()));
}
inline size_t qHash(const SweepResult& r, size_t seed = 0) {
  return qHashMulti(seed, r.id, r.title, r.detail, r.safety, r.bytes,
                    qHashRange(r.items.begin(), r.items.end()));
}

}  // namespace vfsapp
