// A transfer as the engine reports it: the reply of "transfers.copy" and "jobs.run", the data of
// the "transfer" event, the elements of "transfers.list".
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "Client/Codec.h"
#include "Records/Location.h"

namespace vfsapp {

// One file in flight.
struct Current {
  QString name;
  qint64 size = 0;
  qint64 bytes = 0;
  qint64 percentage = 0;
  double speed = 0;

  static void members(auto& self, auto& v) {
    v("name", self.name);
    v("size", self.size);
    v("bytes", self.bytes);
    v("percentage", self.percentage);
    v("speed", self.speed);
  }
  bool operator==(const Current&) const = default;
};

struct Progress {
  qint64 bytes = 0;
  qint64 totalBytes = 0;
  double speed = 0;
  std::optional<double> eta;  // null while the engine doesn't know
  qint64 transfers = 0;
  qint64 totalTransfers = 0;
  qint64 deletes = 0;
  qint64 checks = 0;
  qint64 errors = 0;
  std::optional<QList<Current>> current;

  static void members(auto& self, auto& v) {
    v("bytes", self.bytes);
    v("totalBytes", self.totalBytes);
    v("speed", self.speed);
    v("eta", self.eta);
    v("transfers", self.transfers);
    v("totalTransfers", self.totalTransfers);
    v("deletes", self.deletes);
    v("checks", self.checks);
    v("errors", self.errors);
    v("current", self.current);
  }
  bool operator==(const Progress&) const = default;
};

struct Transfer {
  QString id;
  QString kind;  // "copy", "move", "sync", … (kept as text)
  QString label;
  std::optional<QString> jobId;
  QString source;  // a connection id
  Location destination;
  QString state;  // "queued", "running", "paused", "done", "failed", "cancelled", …
  std::optional<QString> error;
  Timestamp createdAt;
  std::optional<Timestamp> startedAt;
  std::optional<Timestamp> endedAt;
  Progress progress;

  static void members(auto& self, auto& v) {
    v("id", self.id);
    v("kind", self.kind);
    v("label", self.label);
    v("jobId", self.jobId);
    v("source", self.source);
    v("destination", self.destination);
    v("state", self.state);
    v("error", self.error);
    v("createdAt", self.createdAt);
    v("startedAt", self.startedAt);
    v("endedAt", self.endedAt);
    v("progress", self.progress);
  }
  bool operator==(const Transfer&) const = default;
  const QString& identity() const { return id; }

  // Queued or running.
  bool isActive() const {
    return state == QLatin1String("queued") || state == QLatin1String("running");
  }
};

inline size_t qHash(const Current& c, size_t seed = 0) { return codec::hashRecord(c, seed); }
inline size_t qHash(const Progress& p, size_t seed = 0) { return codec::hashRecord(p, seed); }
inline size_t qHash(const Transfer& t, size_t seed = 0) { return codec::hashRecord(t, seed); }

}  // namespace vfsapp
