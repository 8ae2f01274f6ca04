// The main thread's heartbeat, for every benchmark that measures stalls of the application: a
// precise timer ticks on the thread's event loop every `intervalMs` (1 ms by default), and the
// longest gap between two ticks is the longest stall (a gap still open counts too). Create it on
// the main thread before the work, reset() it where a measured part starts and read longestMs()
// where it ends. loadAverage() gives the machine's load to print beside the figures.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTimer>
#include <algorithm>

namespace benchsupport {

class Heartbeat {
 public:
  explicit Heartbeat(int intervalMs = 1) : m_interval(intervalMs) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(intervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      m_longest = std::max(m_longest, sinceMs());
      ++m_ticks;
      m_since.restart();
    });
    m_since.start();
    m_timer.start();
  }
  // Starts a new measured part.
  void reset() {
    m_longest = 0;
    m_ticks = 0;
    m_since.restart();
  }
  // The longest gap between ticks since reset(), in milliseconds. A gap no longer than the
  // interval is no stall: the thread was idle or quick.
  double longestMs() const { return std::max(m_longest, sinceMs()); }
  // Ticks since reset(): with few of them the figure says little.
  qint64 ticks() const { return m_ticks; }
  int intervalMs() const { return m_interval; }

 private:
  double sinceMs() const { return double(m_since.nsecsElapsed()) / 1e6; }

  QTimer m_timer;
  QElapsedTimer m_since;
  double m_longest = 0;
  qint64 m_ticks = 0;
  int m_interval;
};

// The first three fields of /proc/loadavg ("3.52 2.10 1.07"): the machine's load over 1, 5 and
// 15 minutes, printed beside figures measured on a shared machine.
inline QString loadAverage() {
  QFile f(QStringLiteral("/proc/loadavg"));
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("unknown");
  const QList<QByteArray> parts = f.readAll().split(' ');
  if (parts.size() < 3) return QStringLiteral("unknown");
  return QString::fromLatin1(parts[0] + ' ' + parts[1] + ' ' + parts[2]);
}

}  // namespace benchsupport
