/*
 * Converts between Timestamp and QDateTime in milliseconds, carrying the zone offset along.
 */
#include "Client/Timestamp.h"

namespace vfsapp {

QDateTime Timestamp::toDateTime() const {
  return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanos / 1000000, Qt::OffsetFromUTC,
                                        offsetSeconds);
}

Timestamp Timestamp::fromDateTime(const QDateTime& t) {
  const qint64 ms = t.toMSecsSinceEpoch();
  Timestamp out;
  // Rounds down to keep nanos non-negative: -1 ms becomes second -1 plus 999,000,000 ns.
  out.seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  out.nanos = qint32((ms - out.seconds * 1000) * 1000000);
  out.offsetSeconds = t.offsetFromUtc();
  return out;
}

}  // namespace vfsapp
