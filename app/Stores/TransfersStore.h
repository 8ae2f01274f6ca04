// All known transfers, newest first, at most one record per transfer id. Changes are reported
// row by row, so a progress event redraws one row and never the whole list: recordInserted,
// recordChanged and recordRemoved name the row, recordsReset a whole new list; `changed`
// follows every change, and activeCountChanged only a change of the queued-or-running count.
// Main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <optional>

#include "Records/Transfer.h"

namespace vfsapp {

class TransfersStore : public QObject {
  Q_OBJECT

 public:
  explicit TransfersStore(QObject* parent = nullptr) : QObject(parent) {}

  const QList<Transfer>& records() const { return m_records; }
  std::optional<int> rowOf(const QString& id) const;
  // Transfers that are queued or running (the sidebar's badge).
  qint64 activeCount() const { return m_active; }

  // The record of a "transfer" event: replaces the listed record with its id, or lists it at
  // the front. Answers whether the transfer had been active before (an unlisted one counts as
  // active), so the caller can tell that it has just ended.
  bool apply(const Transfer& transfer);
  // A transfer a reply names: listed at the front unless a record with its id is listed already
  // (its first event came before the reply and stays).
  void record(const Transfer& transfer);
  // A whole list from the engine ("transfers.list"), newest first.
  void replaceAll(QList<Transfer> transfers);
  // Drops the records that ended (what "transfers.clear" drops in the engine); queued, running
  // and paused ones stay, a paused one where the user can resume it.
  void removeFinished();

 Q_SIGNALS:
  void recordInserted(int row);
  void recordChanged(int row);
  void recordRemoved(int row);
  void recordsReset();
  void changed();
  void activeCountChanged();

 private:
  void insertFront(const Transfer& transfer);
  void recount();

  QList<Transfer> m_records;
  qint64 m_active = 0;
};

}  // namespace vfsapp
