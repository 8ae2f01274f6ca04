// A handle on one waiting engine call (see app/ASYNC.md). Copyable; dropping it changes nothing.
#pragma once

#include <QPointer>
#include <memory>

namespace vfsapp {

class Engine;

namespace detail {
struct Waiter;
}

class CallHandle {
 public:
  CallHandle() = default;

  // Stops waiting now: the continuation runs (from the event loop) with a cancellation error and
  // "request.cancel" goes to the engine. Nothing happens once the reply has arrived.
  void cancel();
  // The call still waits for its reply.
  bool isWaiting() const;
  // The request id; 0 for a call that never went out.
  qint64 id() const;

 private:
  friend class Engine;
  CallHandle(Engine* engine, std::shared_ptr<detail::Waiter> waiter);

  QPointer<Engine> m_engine;
  std::weak_ptr<detail::Waiter> m_waiter;
  qint64 m_id = 0;
};

}  // namespace vfsapp
