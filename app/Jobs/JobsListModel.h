// The jobs table: one row per saved job in the engine's order, with the columns Name, Mode,
// From → To, Schedule and Last Run. It follows the jobs store (a "jobs" or "job" event reloads
// it), the transfers (a job runs while a transfer of it is queued or running) and the
// connections (their names), and reports only the rows that changed: never a reset.
#pragma once

#include <QString>

#include "Models/ListModel.h"
#include "Records/Job.h"

namespace vfsapp {

class JobsStore;
class TransfersStore;
class ConnectionsStore;

// One row: the job and what the table shows of the other stores.
struct JobRow {
  Job job;
  QString fromTo;
  bool running = false;

  const QString& identity() const { return job.id; }
  bool operator==(const JobRow&) const = default;
};

class JobsListModel : public ListModel<JobRow> {
  Q_OBJECT

 public:
  enum Column { NameColumn, ModeColumn, FromToColumn, ScheduleColumn, LastRunColumn };

  JobsListModel(const JobsStore& jobs, const TransfersStore& transfers,
                const ConnectionsStore& connections, QObject* parent = nullptr);

  // The first listed job with that id; none for an empty or unlisted id.
  std::optional<Job> job(const QString& id) const;
  // The first listed job whose id is in `ids`, in list order (a context menu's target).
  std::optional<Job> firstOf(const QSet<QString>& ids) const;
  // Whether any listed job has an enabled schedule (the scheduler's footer shows).
  bool anyScheduled() const;

  // Builds the rows again from the stores (called on their changes).
  void refresh();

 private:
  const JobsStore& m_jobs;
  const TransfersStore& m_transfers;
  const ConnectionsStore& m_connections;
};

}  // namespace vfsapp
