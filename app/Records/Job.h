// A saved copy, sync or move with its schedule and last run; the runs of its history; the
// dry-run plan of "jobs.plan".
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "Client/Codec.h"
#include "Records/Location.h"

namespace vfsapp {

struct Schedule {
  std::optional<qint64> every;   // minutes; left out when 0
  std::optional<QString> daily;  // "HH:MM"; left out when empty
  bool enabled = false;

  static void members(auto& self, auto& v) {
    v("every", self.every);
    v("daily", self.daily);
    v("enabled", self.enabled);
  }
  bool operator==(const Schedule&) const = default;
};

// One run of a job; identified by its start.
struct Run {
  Timestamp startedAt;
  Timestamp endedAt;
  QString trigger;  // "manual" or "schedule"
  bool ok = false;
  std::optional<QString> error;
  qint64 transfers = 0;
  qint64 deletes = 0;
  qint64 bytes = 0;
  qint64 errors = 0;

  static void members(auto& self, auto& v) {
    v("startedAt", self.startedAt);
    v("endedAt", self.endedAt);
    v("trigger", self.trigger);
    v("ok", self.ok);
    v("error", self.error);
    v("transfers", self.transfers);
    v("deletes", self.deletes);
    v("bytes", self.bytes);
    v("errors", self.errors);
  }
  bool operator==(const Run&) const = default;
  const Timestamp& identity() const { return startedAt; }
};

struct Job {
  QString id;  // empty: a new job for "jobs.save"
  QString name;
  QString mode;  // "copy", "sync", "move"
  Location source;
  Location destination;
  std::optional<QStringList> include;
  std::optional<QStringList> exclude;
  std::optional<bool> checksum;  // the engine leaves out false
  std::optional<Schedule> schedule;
  std::optional<Run> lastRun;
  std::optional<Timestamp> createdAt;
  std::optional<Timestamp> updatedAt;

  static void members(auto& self, auto& v) {
    v("id", self.id);
    v("name", self.name);
    v("mode", self.mode);
    v("source", self.source);
    v("destination", self.destination);
    v("include", self.include);
    v("exclude", self.exclude);
    v("checksum", self.checksum);
    v("schedule", self.schedule);
    v("lastRun", self.lastRun);
    v("createdAt", self.createdAt);
    v("updatedAt", self.updatedAt);
  }
  bool operator==(const Job&) const = default;
  const QString& identity() const { return id; }

  bool hasEnabledSchedule() const { return schedule && schedule->enabled; }

  // The template of a new job: a copy from the home folder on this computer to nowhere yet.
  static Job blank();
};

struct Change {
  QString action;
  QString path;
  qint64 size = 0;
  std::optional<QString> error;

  static void members(auto& self, auto& v) {
    v("action", self.action);
    v("path", self.path);
    v("size", self.size);
    v("error", self.error);
  }
  bool operator==(const Change&) const = default;
};

struct Plan {
  QList<Change> changes;
  bool truncated = false;
  qint64 adds = 0;
  qint64 updates = 0;
  qint64 deletes = 0;
  qint64 errors = 0;
  qint64 bytes = 0;

  static void members(auto& self, auto& v) {
    v("changes", self.changes);
    v("truncated", self.truncated);
    v("adds", self.adds);
    v("updates", self.updates);
    v("deletes", self.deletes);
    v("errors", self.errors);
    v("bytes", self.bytes);
  }
};

inline size_t qHash(const Schedule& s, size_t seed = 0) { return codec::hashRecord(s, seed); }
inline size_t qHash(const Run& r, size_t seed = 0) { return codec::hashRecord(r, seed); }
inline size_t qHash(const Job& j, size_t seed = 0) { return codec::hashRecord(j, seed); }
inline size_t qHash(const Change& c, size_t seed = 0) { return codec::hashRecord(c, seed); }

}  // namespace vfsapp
