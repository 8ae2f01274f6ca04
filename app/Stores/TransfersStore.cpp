/*
 * Holds the list of transfers and tells views which row changed. The list is edited before any
 * signal goes out, so a receiver sees the new rows; the row's signal comes first, then `changed`,
 * and the active count is refreshed last. An event equal to the listed record emits nothing.
 */
#include "Stores/TransfersStore.h"

#include <algorithm>

namespace vfsapp {

std::optional<int> TransfersStore::rowOf(const QString& id) const {
  for (qsizetype row = 0; row < m_records.size(); ++row)
    if (m_records[row].id == id) return int(row);
  return std::nullopt;
}

bool TransfersStore::apply(const Transfer& transfer) {
  const std::optional<int> row = rowOf(transfer.id);
  if (!row) {
    insertFront(transfer);
    return true;
  }
  const bool wasActive = m_records[*row].isActive();
  if (m_records[*row] == transfer) return wasActive;
  m_records[*row] = transfer;
  Q_EMIT recordChanged(*row);
  Q_EMIT changed();
  recount();
  return wasActive;
}

void TransfersStore::record(const Transfer& transfer) {
  if (!rowOf(transfer.id)) insertFront(transfer);
}

void TransfersStore::insertFront(const Transfer& transfer) {
  m_records.prepend(transfer);
  Q_EMIT recordInserted(0);
  Q_EMIT changed();
  recount();
}

void TransfersStore::replaceAll(QList<Transfer> transfers) {
  if (transfers == m_records) return;
  m_records = std::move(transfers);
  Q_EMIT recordsReset();
  Q_EMIT changed();
  recount();
}

void TransfersStore::removeFinished() {
  bool removed = false;
  // Runs from the end so that a removal doesn't shift rows still to be visited, and each reported
  // row fits the list at that moment. The active count needs no refresh, as only inactive records
  // go.
  for (qsizetype row = m_records.size() - 1; row >= 0; --row) {
    if (m_records[row].isActive() || m_records[row].state == QLatin1String("paused")) continue;
    m_records.remove(row);
    Q_EMIT recordRemoved(int(row));
    removed = true;
  }
  if (removed) Q_EMIT changed();
}

void TransfersStore::recount() {
  const qint64 active = std::count_if(m_records.begin(), m_records.end(),
                                      [](const Transfer& t) { return t.isActive(); });
  if (active == m_active) return;
  m_active = active;
  Q_EMIT activeCountChanged();
}

}  // namespace vfsapp
