// A point in time as the engine writes it: whole seconds since 1970 (UTC), nanoseconds, and
// the zone offset the text carried. Two timestamps are equal when they name the same instant,
// whatever offset they were written with.
#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QtGlobal>

namespace vfsapp {

struct Timestamp {
  qint64 seconds = 0;        // since 1970-01-01T00:00:00Z
  qint32 nanos = 0;          // 0 … 999,999,999
  qint32 offsetSeconds = 0;  // the offset of the text it came from (east of UTC)

  bool operator==(const Timestamp& o) const { return seconds == o.seconds && nanos == o.nanos; }
  bool operator<(const Timestamp& o) const {
    return seconds < o.seconds || (seconds == o.seconds && nanos < o.nanos);
  }

  // Seconds since 1970 as a floating-point number (nanoseconds included).
  double toSecondsSinceEpoch() const { return double(seconds) + double(nanos) / 1e9; }
  // The same instant with its original offset; milliseconds only, as QDateTime keeps.
  QDateTime toDateTime() const;
  static Timestamp fromDateTime(const QDateTime& t);
};

inline size_t qHash(const Timestamp& t, size_t seed = 0) {
  return qHashMulti(seed, t.seconds, t.nanos);
}

}  // namespace vfsapp
