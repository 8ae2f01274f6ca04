// A pool of threads for the engine's requests: a task never waits for another task to finish
// while the pool is below its bound, since a new thread is started whenever none is idle; idle
// threads are reused and retire after a while. At the bound, tasks queue and the next thread that
// finishes a task takes them. A thread that can't be started is the caller's error, never a crash.
#pragma once

#include <condition_variable>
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

  explicit TaskPool(size_t bound = kDefaultBound, Spawner spawn = {});
  // Waits for the tasks queued and running, then for every thread to leave.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;
  static TaskPool& shared();
  // Queues the task; the error (nothing runs) when no thread could be started for it.
  Status run(std::function<void()> task);

 private:
  void worker(std::function<void()> first);

  std::mutex mu_;
  std::condition_variable cv_;
  std::condition_variable gone_;  // a thread left
  std::deque<std::function<void()>> queue_;
  size_t bound_;
  Spawner spawn_;
  size_t threads_ = 0;  // alive, busy or idle
  size_t idle_ = 0;     // waiting on cv_
  size_t wakes_ = 0;    // notifications sent and not yet taken by an idle thread
  bool stopping_ = false;
};

}  // namespace vfs
