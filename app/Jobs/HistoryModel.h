// A job's recorded runs as the history table shows them, newest first as the engine lists them:
// Started, Trigger, Result, Files ("3 / 1 del") and Bytes.
#pragma once

#include "Models/ListModel.h"
#include "Records/Job.h"

namespace vfsapp {

class HistoryModel : public ListModel<Run> {
  Q_OBJECT

 public:
  enum Column { StartedColumn, TriggerColumn, ResultColumn, FilesColumn, BytesColumn };
  explicit HistoryModel(QObject* parent = nullptr);
};

}  // namespace vfsapp
