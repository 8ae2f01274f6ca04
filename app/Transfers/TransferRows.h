// The transfers screen's rows: a list model over the transfers store, one row per transfer keyed
// by its id, following the store row by row (a progress event changes one row, never the whole
// list). Every text a row draws is a role of its one column, so the rows are read and tested
// without a window.
#pragma once

#include <QObject>

#include "Models/ListModel.h"
#include "Records/Transfer.h"

namespace vfsapp {

class ConnectionsStore;
class TransfersStore;

class TransferRows : public ListModel<Transfer> {
  Q_OBJECT

 public:
  enum Role {
    LabelRole = Qt::DisplayRole,
    StatusRole = Qt::UserRole + 10,  // the status line
    RouteRole,                       // "<source> → <destination>:<path>"
    IconRole,                        // symbol name
    ToneRole,                        // TransferText::Tone as int
    FractionRole,   // double 0…1, invalid while indeterminate; only while running
    SpeedRole,      // the speed text, invalid when none is shown
    RemainingRole,  // "<duration> left", invalid when none is shown
    CommandsRole,   // QList<int> of TransferText::Command
    FilesRole,      // QStringList "name\tpercent", at most 4, only while running
    StateRole,      // the state text
  };

  TransferRows(const TransfersStore& transfers, const ConnectionsStore& connections,
               QObject* parent = nullptr);

  // Whether the toolbar's commands are offered: Pause All while something is queued or
  // running, Resume All while something is paused, Clear Finished enabled while something ended.
  bool canPauseAll() const;
  bool canResumeAll() const;
  bool canClearFinished() const;

 Q_SIGNALS:
  // The answers of the three above may have changed.
  void commandsChanged();

 private:
  QVariant cell(const Transfer& transfer, int role) const;
  QString nameOf(const QString& connectionId) const;

  const ConnectionsStore& m_connections;
};

}  // namespace vfsapp
