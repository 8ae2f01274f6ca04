// The one way work leaves the window's thread (see app/ASYNC.md): `offThread::run` runs a
// function on a thread pool and hands its result to a continuation on the main thread, unless the
// continuation's context object is gone by then, in which case nothing is called.
//
// The context is guarded by a QPointer taken on the main thread when the work starts; the result
// is posted to the application object (which outlives every view) and the guard is checked there,
// on the main thread, just before the continuation runs. A context deleted while its work still
// runs therefore never hears of it, and the continuation (with what it captured) is destroyed on
// the main thread without being called.
//
// Work running off the thread reads and computes only: it never touches a QObject of the window's
// thread, a model or a view; whatever it needs it gets as values when it starts.
#pragma once

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace vfsapp::offThread {

// A way back to the main thread for one context, taken on the main thread and copied freely to
// any thread. send() may be called from any thread, any number of times: each function runs on
// the main thread, in the order sent, unless the context is gone by then.
class Receiver {
 public:
  // On the main thread only; `context` lives on the main thread (nullptr: never delivers).
  explicit Receiver(QObject* context);

  void send(std::function<void()> function) const;
  // The context is still there (main thread only).
  bool alive() const { return m_guard && !m_guard->isNull(); }

 private:
  std::shared_ptr<const QPointer<QObject>> m_guard;
};

// Runs work() on `pool` (the application's shared pool when nullptr), then done(result) (done()
// for work returning nothing) on the main thread, unless `context` is gone by then. Called on the
// main thread. Work and done are copied once into the task and moved from there.
template <class Work, class Done>
void run(QObject* context, Work work, Done done, QThreadPool* pool = nullptr) {
  using Result = std::invoke_result_t<Work&>;
  Receiver back(context);
  (pool ? pool : QThreadPool::globalInstance())
      ->start([back = std::move(back), work = std::move(work), done = std::move(done)]() mutable {
        if constexpr (std::is_void_v<Result>) {
          work();
          back.send([done = std::move(done)]() mutable { done(); });
        } else {
          // Shared, so that a result that can't be copied still fits a std::function.
          auto result = std::make_shared<Result>(work());
          back.send([done = std::move(done), result]() mutable { done(std::move(*result)); });
        }
      });
}

// Runs work() on `pool` (the application's shared pool when nullptr) with nothing handed back:
// work nobody waits for on the main thread (freeing large lists, saving a file for a writer
// that waits for its own pool). Callable from any thread.
template <class Work>
void detach(Work work, QThreadPool* pool = nullptr) {
  (pool ? pool : QThreadPool::globalInstance())->start(std::move(work));
}

}  // namespace vfsapp::offThread
