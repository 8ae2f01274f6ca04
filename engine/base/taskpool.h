// A pool of threads for the engine's requests: a task never waits for another task to finish
// while the pool is below its bound, since a new thread is started whenever none is idle; idle
// threads are reused and retire after a while. At the bound, tasks queue and the next thread that
// finishes a task takes them. A thread that can't be started is the caller's error, never a crash.
// Under a stream of short tasks (pipelined requests) the threads that finish a task take the next
// one at once: most tasks cost no wake-up of a sleeping thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "base/result.h"

namespace vfs {

class TaskPool {
 public:
  // Starts a thread that runs the given function; throws std::system_error when it can't.
  using Spawner = std::function<void(std::function<void()>)>;
  static constexpr size_t kDefaultBound = 256;
  // How long a thread that ran out of tasks keeps looking for the next one before it sleeps.
  static constexpr auto kLookBeforeSleep = std::chrono::microseconds(50);

  explicit TaskPool(size_t bound = kDefaultBound, Spawner spawn = {});
  // Waits for the tasks queued and running, then for every thread to leave.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;
  static TaskPool& shared();
  // Queues the task; the error (nothing runs) when no thread could be started for it.
  Status run(std::function<void()> task);

 private:
  enum class Wake { None, Notify, Spawn };
  // Sends one more thread to the queue: an idle one, else a new one below the bound.
  Wake dispatchLocked();
  void perform(Wake w);
  void worker(std::function<void()> first);

  std::mutex m_mu;
  std::condition_variable m_cv;
  std::condition_variable m_gone;  // a thread left
  std::deque<std::function<void()>> m_queue;
  size_t m_bound;
  Spawner m_spawn;
  size_t m_threads = 0;  // alive, busy or idle
  size_t m_idle = 0;     // waiting on m_cv
  size_t m_wakes = 0;    // notifications sent and not yet taken by an idle thread
  // Threads on their way to the queue (woken, just started, or looking before they sleep):
  // while there is one, a queued task needs no other thread sent for it.
  size_t m_searching = 0;
  std::atomic<size_t> m_queued{0};  // m_queue.size(), for looking without the lock
  bool m_stopping = false;
};

}  // namespace vfs
