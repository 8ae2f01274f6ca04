/*
 * Joins three stores into table rows and answers lookups on those rows. A change signal from any
 * of the stores runs refresh(), which builds the whole list again and hands it to setRecords();
 * the column functions then read a cell from its row alone. What comes from the other stores is
 * therefore copied into the row, where the row's equality sees it. The stores are held by
 * reference and must outlive the model.
 */
#include "Jobs/JobsListModel.h"

#include <QFont>
#include <QSet>

#include "Jobs/JobRoles.h"
#include "Jobs/JobTexts.h"
#include "Stores/ConnectionsStore.h"
#include "Stores/JobsStore.h"
#include "Stores/TransfersStore.h"

namespace vfsapp {
namespace {

using Columns = QList<ListModel<JobRow>::Column>;

// The columns are appended in the order of JobsListModel::Column; the two must change together.
Columns columns() {
  Columns out;
  out.append({QStringLiteral("Name"), [](const JobRow& r, int role) -> QVariant {
                if (role == Qt::DisplayRole) return r.job.name;
                if (role == Qt::ToolTipRole) return r.job.name;
                if (role == JobRoles::Style) return int(JobRoles::Medium);
                return {};
              }});
  out.append({QStringLiteral("Mode"), [](const JobRow& r, int role) -> QVariant {
                if (role == Qt::DisplayRole) return JobTexts::capitalized(r.job.mode);
                return {};
              }});
  out.append({QStringLiteral("From → To"), [](const JobRow& r, int role) -> QVariant {
                if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return r.fromTo;
                if (role == JobRoles::Style) return int(JobRoles::Secondary);
                return {};
              }});
  out.append({QStringLiteral("Schedule"), [](const JobRow& r, int role) -> QVariant {
                if (role == Qt::DisplayRole) return JobTexts::schedule(r.job);
                if (role == JobRoles::Style) return int(JobRoles::Secondary);
                return {};
              }});
  out.append({QStringLiteral("Last Run"), [](const JobRow& r, int role) -> QVariant {
                // A running job answers before the last run is looked at, so the old result's
                // symbol, help and date stay hidden until it ends.
                if (r.running) {
                  if (role == Qt::DisplayRole) return QStringLiteral("Running");
                  if (role == JobRoles::Running) return true;
                  return {};
                }
                if (role == JobRoles::Running) return false;
                if (role == Qt::DisplayRole) return JobTexts::lastRun(r.job);
                if (role == Qt::ToolTipRole) return JobTexts::lastRunHelp(r.job);
                // Without a run there is no result to draw: "Never" gets the faint style and no
                // symbol. This return also guards the dereference below.
                if (!r.job.lastRun) {
                  if (role == JobRoles::Style) return int(JobRoles::Tertiary);
                  return {};
                }
                const JobTexts::Look look = JobTexts::runLook(*r.job.lastRun);
                if (role == JobRoles::Symbol) return look.symbol;
                if (role == JobRoles::SymbolColor) return look.color;
                return {};
              }});
  return out;
}

}  // namespace

JobsListModel::JobsListModel(const JobsStore& jobs, const TransfersStore& transfers,
                             const ConnectionsStore& connections, QObject* parent)
    : ListModel<JobRow>(columns(), parent),
      m_jobs(jobs),
      m_transfers(transfers),
      m_connections(connections) {
  // With `this` as the receiver, Qt drops these connections when the model is destroyed.
  connect(&jobs, &JobsStore::changed, this, &JobsListModel::refresh);
  connect(&transfers, &TransfersStore::changed, this, &JobsListModel::refresh);
  connect(&connections, &ConnectionsStore::connectionsChanged, this, &JobsListModel::refresh);
  // The stores may already hold records, and no signal would announce those.
  refresh();
}

void JobsListModel::refresh() {
  // The ids are gathered once, so each job below needs a single lookup however many transfers
  // there are. Transfers without a job id don't count.
  QSet<QString> running;
  for (const Transfer& t : m_transfers.records())
    if (t.jobId && (t.state == QLatin1String("queued") || t.state == QLatin1String("running")))
      running.insert(*t.jobId);
  const QList<ConnectionItem>& connections = m_connections.records();
  // An id with no connection gives nullopt, which makes place() show the raw id. The lambda refers
  // to a local, so it must not be kept beyond this call.
  auto nameOf = [&connections](const QString& id) -> std::optional<QString> {
    for (const ConnectionItem& c : connections)
      if (c.id == id) return c.name;
    return std::nullopt;
  };
  QList<JobRow> rows;
  rows.reserve(m_jobs.records().size());
  for (const Job& job : m_jobs.records())
    rows.append({job, JobTexts::fromTo(job, nameOf), running.contains(job.id)});
  setRecords(std::move(rows));
}

std::optional<Job> JobsListModel::job(const QString& id) const {
  // A job not saved yet has an empty id, which must not match a row.
  if (id.isEmpty()) return std::nullopt;
  for (const JobRow& r : records())
    if (r.job.id == id) return r.job;
  return std::nullopt;
}

std::optional<Job> JobsListModel::firstOf(const QSet<QString>& ids) const {
  // The loop goes over the rows and not over `ids`, because a QSet has no order of its own.
  for (const JobRow& r : records())
    if (ids.contains(r.job.id)) return r.job;
  return std::nullopt;
}

bool JobsListModel::anyScheduled() const {
  for (const JobRow& r : records())
    if (r.job.hasEnabledSchedule()) return true;
  return false;
}

}  // namespace vfsapp
