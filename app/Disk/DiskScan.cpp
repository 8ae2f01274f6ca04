/*
 * Runs two separate engine tasks for one connection: a scan, which asks for the volumes and then
 * for the sweep, and a measurement of the home folder. Each task has its own call handle and
 * generation, so replacing or cancelling one leaves the other running. Starting a task cancels its
 * old call and takes a new ticket, and a reply whose ticket is no longer current is dropped. Both
 * tasks report failures through the same error field.
 */
#include "Disk/DiskScan.h"

#include <QPointer>

#include "Client/Api/Disk.h"

namespace vfsapp {

DiskScan::DiskScan(QString connection, QObject* parent)
    : QObject(parent),
      m_connection(std::move(connection)),
      m_clock([] { return QDateTime::currentDateTimeUtc(); }) {}

bool DiskScan::isStale() const {
  if (!m_scannedAt) return true;
  // Exactly 600,000 ms after the sweep it still counts as fresh; at 600,001 ms it is stale.
  return m_scannedAt->msecsTo(m_clock()) > kStaleAfterMs;
}

void DiskScan::scan(Engine& engine) {
  m_scanCall.cancel();
  const Latest::Ticket generation = m_scanGeneration.next();
  setScanning(true);
  setError(std::nullopt);
  // The engine may be destroyed before the volumes answer, so the reply checks a guarded pointer
  // instead of using the reference.
  QPointer<Engine> client(&engine);
  m_scanCall = api::disk::volumes(
      engine, {m_connection}, this, [this, generation, client](Reply<QList<Volume>> reply) {
        // A cancelled or replaced scan changes nothing: cancelScan has
        // settled the flag, and a newer scan owns it.
        if (reply.cancelled() || !m_scanGeneration.isCurrent(generation)) return;
        // A failure keeps the earlier volumes. Its error also outlives a successful sweep, which
        // doesn't clear it.
        if (reply.ok())
          setVolumes(reply.value());
        else
          setError(reply.error().description());
        if (!client) {
          // No sweep will follow to clear the flag, so it has to be cleared here.
          setScanning(false);
          return;
        }
        startSweep(*client, generation);
      });
}

void DiskScan::startSweep(Engine& engine, Latest::Ticket generation) {
  // Takes over the scan's handle and ticket, so cancelScan stops whichever of the two stages is
  // running.
  m_scanCall = api::disk::sweep(engine, {m_connection}, this,
                                [this, generation](Reply<std::optional<Sweep>> reply) {
                                  if (reply.cancelled() || !m_scanGeneration.isCurrent(generation))
                                    return;
                                  if (reply.ok()) {
                                    m_sweep = std::move(reply.value());
                                    // Sent before the time and the flag are updated: a directly
                                    // connected slot still sees the old scannedAt and scanning()
                                    // true.
                                    Q_EMIT sweepChanged();
                                    setScannedAt(m_clock());
                                  } else {
                                    setError(reply.error().description());
                                  }
                                  setScanning(false);
                                });
}

void DiskScan::cancelScan() {
  m_scanCall.cancel();
  m_scanGeneration.drop();
  // A cancelled reply returns before it reaches the flag, so the flag is settled here.
  setScanning(false);
}

void DiskScan::measureHome(Engine& engine) {
  m_homeCall.cancel();
  const Latest::Ticket generation = m_homeGeneration.next();
  setMeasuringHome(true);
  m_homeCall = api::disk::home(engine, {m_connection}, this,
                               [this, generation](Reply<std::optional<QList<SweepItem>>> reply) {
                                 if (reply.cancelled() || !m_homeGeneration.isCurrent(generation))
                                   return;
                                 if (reply.ok())
                                   setHome(std::move(reply.value()));
                                 else
                                   setError(reply.error().description());
                                 setMeasuringHome(false);
                               });
}

void DiskScan::cancelHome() {
  m_homeCall.cancel();
  m_homeGeneration.drop();
  setMeasuringHome(false);
}

void DiskScan::setVolumes(std::optional<QList<Volume>> volumes) {
  if (m_volumes == volumes) return;
  m_volumes = std::move(volumes);
  Q_EMIT volumesChanged();
}

void DiskScan::setHome(std::optional<QList<SweepItem>> home) {
  if (m_home == home) return;
  m_home = std::move(home);
  Q_EMIT homeChanged();
}

void DiskScan::setScanning(bool on) {
  if (m_scanning == on) return;
  m_scanning = on;
  Q_EMIT scanningChanged();
}

void DiskScan::setMeasuringHome(bool on) {
  if (m_measuringHome == on) return;
  m_measuringHome = on;
  Q_EMIT measuringHomeChanged();
}

void DiskScan::setError(std::optional<QString> error) {
  if (m_error == error) return;
  m_error = std::move(error);
  Q_EMIT errorChanged();
}

void DiskScan::setScannedAt(std::optional<QDateTime> when) {
  if (m_scannedAt == when) return;
  m_scannedAt = std::move(when);
  Q_EMIT scannedAtChanged();
}

}  // namespace vfsapp
