/*
 * Passes job operations to the engine and lists the jobs again after a successful save or delete
 * and after job events. Each successful listing fills the store first, then tells the scheduler
 * whether a schedule is switched on.
 */
#include "Stores/JobsService.h"

#include "Platform/SchedulerAgent.h"
#include "Stores/TransfersService.h"

namespace vfsapp {

JobsService::JobsService(Engine& engine, JobsStore& store, SchedulerAgent& scheduler,
                         TransfersService& transfers, QObject* parent)
    : QObject(parent),
      m_engine(engine),
      m_store(store),
      m_scheduler(scheduler),
      m_transfers(transfers) {
  // Each event its own reload; the reply that arrives last wins.
  api::jobs::onJobsChanged(m_engine, this, [this] {
    // Queued, so the reload starts from the event loop and not inside the engine's event callback.
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
  });
}

void JobsService::finish(const Done& done) {
  if (done) done();
}

void JobsService::refresh(Done done) {
  api::jobs::list(m_engine, this, [this, done](Reply<QList<Job>> reply) {
    if (reply.ok()) {
      m_store.setRecords(reply.value());
      // Runs even when the list didn't change, and reads the records set just above.
      m_scheduler.update(m_store.anyScheduled());
    } else {
      Q_EMIT failed(reply.error().description());
    }
    finish(done);
  });
}

void JobsService::save(const Job& job, std::function<void(const Reply<Job>&)> then) {
  api::jobs::save(m_engine, job, this, [this, then = std::move(then)](Reply<Job> reply) {
    if (!reply.ok()) return then(reply);
    // `then` gets the reply of the save, whatever the listing after it returned.
    refresh([then, reply] { then(reply); });
  });
}

void JobsService::run(const Job& job, Done done) {
  api::jobs::run(m_engine, {job.id}, this, [this, done](Reply<Transfer> reply) {
    // Success and failure both go to the transfers service; `failed` isn't emitted here.
    m_transfers.started(reply);
    finish(done);
  });
}

void JobsService::remove(const Job& job, Done done) {
  api::jobs::remove(m_engine, {job.id}, this, [this, done](Reply<OK> reply) {
    if (!reply.ok()) {
      Q_EMIT failed(reply.error().description());
      return finish(done);
    }
    refresh(done);
  });
}

}  // namespace vfsapp
