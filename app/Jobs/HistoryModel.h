// A job's recorded runs as the history table shows them, newest first as the engine lists them:
// Started, Trigger, Result, Files ("3 / 1 del") and Bytes.
#pragma once

#include "Models/ListModel.h"
#include "Records/Job.h"

namespace vfsapp {

class Engine;

class HistoryModel : public ListModel<Run> {
  Q_OBJECT

 public:
  enum Column { StartedColumn, TriggerColumn, ResultColumn, FilesColumn, BytesColumn };
  explicit HistoryModel(QObject* parent = nullptr);

  // Asks the engine for the job's runs; the request belongs to this model. Any failure (a
  // cancellation too) leaves the table empty; loaded() follows either way.
  void load(Engine& engine, const QString& jobId);
  bool isLoaded() const { return m_loaded; }

 Q_SIGNALS:
  void loaded();

 private:
  bool m_loaded = false;
};

}  // namespace vfsapp
