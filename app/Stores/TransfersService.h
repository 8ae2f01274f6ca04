// The transfer operations beside the store they change: the engine's "transfer" events go into
// the TransfersStore, and copies, moves and the queue's commands go to the engine. Owned by
// AppState; a change the user started finishes even when the view that started it is gone (the
// service is the context of every call). Failures are reported through `failed`.
#pragma once

#include <QObject>
#include <functional>

#include "Client/Api/Transfers.h"
#include "Stores/TransfersStore.h"

namespace vfsapp {

class TransfersService : public QObject {
  Q_OBJECT

 public:
  using Done = std::function<void()>;
  using Started = std::function<void(const Reply<Transfer>&)>;

  TransfersService(Engine& engine, TransfersStore& store, QObject* parent = nullptr);

  Engine& engine() const { return m_engine; }
  TransfersStore& store() const { return m_store; }

  // Replaces the list with the engine's.
  void load(Done done = {});
  // Starts a copy or a move: the transfer is listed (or the failure reported) before `then`.
  void start(const api::transfers::CopyParams& params, Started then = {});
  // A reply that names a transfer just started (a copy, a job's run): lists it, or reports why
  // it failed.
  void started(const Reply<Transfer>& reply);
  // Sent by a row of the list; a failure (an id the engine forgot, no engine) changes nothing.
  void pause(const Transfer& transfer);
  void cancel(const Transfer& transfer);
  // Resumes a paused transfer, or runs a failed or cancelled one again.
  void resume(const Transfer& transfer, Done done = {});
  void pauseAll(Done done = {});
  void resumeAll(Done done = {});
  // Forgets the finished transfers, here and in the engine.
  void clearFinished(Done done = {});

 Q_SIGNALS:
  // A listed transfer that was queued, running or paused has just ended (its event's record).
  void ended(const Transfer& transfer);
  // The text of an engine failure to show.
  void failed(const QString& text);

 private:
  static void run(const Done& done);

  Engine& m_engine;
  TransfersStore& m_store;
};

}  // namespace vfsapp
