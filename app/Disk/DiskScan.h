// What the disk tools know about one connection's host: its volumes, the sweep (caches and
// leftovers measured per category) and the sizes of its home folder's top-level items.
// AppState keeps one per connection id for the whole run, so a scan or a home measurement goes
// on when the disk tools sheet closes and its results are there when it opens again; the model
// itself is the context of its engine calls (app/ASYNC.md). Main thread only. Each member has
// its own change signal, sent only when the value changed; sweepChanged on every assignment.
#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "Async/Latest.h"
#include "Client/CallHandle.h"
#include "Records/Disk.h"

namespace vfsapp {

class Engine;

class DiskScan : public QObject {
  Q_OBJECT

 public:
  // How long a sweep stays fresh: the sheet scans again on its own only after this.
  static constexpr qint64 kStaleAfterMs = 600 * 1000;

  explicit DiskScan(QString connection, QObject* parent = nullptr);

  const QString& connection() const { return m_connection; }
  const std::optional<QList<Volume>>& volumes() const { return m_volumes; }
  const std::optional<Sweep>& sweep() const { return m_sweep; }
  const std::optional<QList<SweepItem>>& home() const { return m_home; }
  bool scanning() const { return m_scanning; }
  bool measuringHome() const { return m_measuringHome; }
  // The last failure of any request of this model, as its text.
  const std::optional<QString>& error() const { return m_error; }
  // When the last sweep reply arrived.
  const std::optional<QDateTime>& scannedAt() const { return m_scannedAt; }
  // No sweep yet, or the last one arrived more than kStaleAfterMs ago.
  bool isStale() const;

  // Volumes, then the sweep (sent once the volumes have answered, also after a failure). Replaces
  // a running scan; returns at once.
  void scan(Engine& engine);
  void cancelScan();
  // The home folder's top-level items. Replaces a running measurement; returns at once.
  void measureHome(Engine& engine);
  void cancelHome();

  // The clock isStale and scannedAt read (tests put their own in place).
  void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

 Q_SIGNALS:
  void volumesChanged();
  void sweepChanged();
  void homeChanged();
  void scanningChanged();
  void measuringHomeChanged();
  void errorChanged();
  void scannedAtChanged();

 private:
  void startSweep(Engine& engine, Latest::Ticket generation);
  void setVolumes(std::optional<QList<Volume>> volumes);
  void setHome(std::optional<QList<SweepItem>> home);
  void setScanning(bool on);
  void setMeasuringHome(bool on);
  void setError(std::optional<QString> error);
  void setScannedAt(std::optional<QDateTime> when);

  QString m_connection;
  std::optional<QList<Volume>> m_volumes;
  std::optional<Sweep> m_sweep;
  std::optional<QList<SweepItem>> m_home;
  bool m_scanning = false;
  bool m_measuringHome = false;
  std::optional<QString> m_error;
  std::optional<QDateTime> m_scannedAt;
  CallHandle m_scanCall;
  CallHandle m_homeCall;
  // Moved by every start and dropped by every cancel, so a reply that was already on its way when
  // its task was replaced or cancelled changes nothing.
  Latest m_scanGeneration;
  Latest m_homeGeneration;
  std::function<QDateTime()> m_clock;
};

}  // namespace vfsapp
