// The job operations beside the store they fill: the listing (again on every "job" and "jobs"
// event, and the login agent follows whether any job is scheduled), saves, runs and deletes.
// Owned by AppState; every call has the service as its context. Failures are reported through
// `failed`.
#pragma once

#include <QObject>
#include <functional>

#include "Client/Api/Jobs.h"
#include "Stores/JobsStore.h"

namespace vfsapp {

class SchedulerAgent;
class TransfersService;

class JobsService : public QObject {
  Q_OBJECT

 public:
  using Done = std::function<void()>;

  JobsService(Engine& engine, JobsStore& store, SchedulerAgent& scheduler,
              TransfersService& transfers, QObject* parent = nullptr);

  Engine& engine() const { return m_engine; }
  JobsStore& store() const { return m_store; }

  // Lists the jobs again; a failure is reported and keeps the last list.
  void refresh(Done done = {});
  // Saves a new or changed job and lists the jobs again before `then`; a failure goes to `then`
  // (the editor shows it) and the list stays.
  void save(const Job& job, std::function<void(const Reply<Job>&)> then);
  // Runs the job now: its transfer is listed.
  void run(const Job& job, Done done = {});
  void remove(const Job& job, Done done = {});

 Q_SIGNALS:
  // The text of an engine failure to show.
  void failed(const QString& text);

 private:
  static void finish(const Done& done);

  Engine& m_engine;
  JobsStore& m_store;
  SchedulerAgent& m_scheduler;
  TransfersService& m_transfers;
};

}  // namespace vfsapp
