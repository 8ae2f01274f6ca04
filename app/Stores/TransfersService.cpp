#include "Stores/TransfersService.h"

namespace vfsapp {

TransfersService::TransfersService(Engine& engine, TransfersStore& store, QObject* parent)
    : QObject(parent), m_engine(engine), m_store(store) {
  // The engine decodes each event once; events that arrive once this service is gone are dropped.
  api::transfers::onTransfer(m_engine, this, [this](const Transfer& t) {
    const bool wasActive = m_store.apply(t);
    if (wasActive && !t.isActive()) Q_EMIT ended(t);
  });
}

void TransfersService::run(const Done& done) {
  if (done) done();
}

void TransfersService::load(Done done) {
  api::transfers::list(m_engine, this, [this, done](Reply<std::optional<QList<Transfer>>> reply) {
    if (reply.ok() && reply.value()) m_store.replaceAll(*reply.value());
    run(done);
  });
}

void TransfersService::started(const Reply<Transfer>& reply) {
  if (reply.ok())
    m_store.record(reply.value());
  else
    Q_EMIT failed(reply.error().description());
}

void TransfersService::start(const api::transfers::CopyParams& params, Started then) {
  api::transfers::copy(m_engine, params, this,
                       [this, then = std::move(then)](Reply<Transfer> reply) {
                         started(reply);
                         if (then) then(reply);
                       });
}

void TransfersService::pause(const Transfer& transfer) {
  api::transfers::pause(m_engine, {transfer.id}, this, [](Reply<std::optional<OK>>) {});
}

void TransfersService::cancel(const Transfer& transfer) {
  api::transfers::cancel(m_engine, {transfer.id}, this, [](Reply<std::optional<OK>>) {});
}

void TransfersService::resume(const Transfer& transfer, Done done) {
  api::transfers::resume(m_engine, {transfer.id}, this, [this, done](Reply<OK> reply) {
    if (!reply.ok()) Q_EMIT failed(reply.error().description());
    run(done);
  });
}

void TransfersService::pauseAll(Done done) {
  api::transfers::pauseAll(m_engine, this, [done](Reply<std::optional<OK>>) { run(done); });
}

void TransfersService::resumeAll(Done done) {
  api::transfers::resumeAll(m_engine, this, [done](Reply<std::optional<OK>>) { run(done); });
}

void TransfersService::clearFinished(Done done) {
  api::transfers::clear(m_engine, this, [this, done](Reply<std::optional<OK>>) {
    // Also after a failure. The list keeps what the engine keeps: queued, running and paused
    // transfers (a paused one must stay where the user can resume it).
    m_store.removeFinished();
    run(done);
  });
}

}  // namespace vfsapp
