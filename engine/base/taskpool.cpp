#include "base/taskpool.h"

#include <chrono>
#include <system_error>
#include <thread>

namespace vfs {

// How tasks find threads. While the queue holds tasks, at least one thread is on its way to it
// ("searching": woken, just started, or still looking before it sleeps), unless the pool is at
// its bound. A thread that takes a task and leaves others behind sends the next thread on its way
// before it runs its own, so every queued task gets a thread without waiting for a running task;
// and run() sends a thread only when none is already coming.

TaskPool::TaskPool(size_t bound, Spawner spawn)
    : m_bound(bound < 1 ? 1 : bound), m_spawn(std::move(spawn)) {
  if (!m_spawn) m_spawn = [](std::function<void()> fn) { std::thread(std::move(fn)).detach(); };
}

TaskPool::~TaskPool() {
  std::unique_lock<std::mutex> lk(m_mu);
  m_stopping = true;
  m_cv.notify_all();
  m_gone.wait(lk, [this] { return m_threads == 0; });
}

TaskPool& TaskPool::shared() {
  // Never destroyed: threads may still be parked in it while the process exits.
  static TaskPool* pool = new TaskPool();
  return *pool;
}

TaskPool::Wake TaskPool::dispatchLocked() {
  if (m_idle > m_wakes) {
    m_wakes++;
    m_searching++;
    return Wake::Notify;
  }
  if (m_threads < m_bound) {
    m_threads++;
    m_searching++;
    return Wake::Spawn;
  }
  return Wake::None;  // at the bound: the next thread that finishes a task takes it
}

void TaskPool::perform(Wake w) {
  if (w == Wake::Notify) m_cv.notify_one();
  if (w != Wake::Spawn) return;
  try {
    m_spawn([this] { worker(nullptr); });
  } catch (const std::exception&) {
    std::lock_guard<std::mutex> lk(m_mu);
    m_threads--;
    m_searching--;
  }
}

Status TaskPool::run(std::function<void()> task) {
  std::unique_lock<std::mutex> lk(m_mu);
  if (m_searching > 0 || m_idle > m_wakes || m_threads >= m_bound) {
    m_queue.push_back(std::move(task));
    m_queued.store(m_queue.size(), std::memory_order_release);
    const Wake w = m_searching > 0 ? Wake::None : dispatchLocked();
    lk.unlock();
    perform(w);
    return Status::success();
  }
  // No thread is idle or coming: this task gets a new thread of its own.
  m_threads++;
  m_searching++;
  lk.unlock();
  try {
    m_spawn([this, task = std::move(task)]() mutable { worker(std::move(task)); });
  } catch (const std::exception& e) {
    lk.lock();
    m_threads--;
    m_searching--;
    // Tasks queued meanwhile counted on this thread.
    const Wake w = !m_queue.empty() && m_searching == 0 ? dispatchLocked() : Wake::None;
    lk.unlock();
    perform(w);
    return err(std::string("no thread to run it on: ") + e.what());
  }
  return Status::success();
}

void TaskPool::worker(std::function<void()> first) {
  std::unique_lock<std::mutex> lk(m_mu);
  m_searching--;  // started searching in run() or dispatchLocked()
  if (first) {
    const Wake w = !m_queue.empty() && m_searching == 0 ? dispatchLocked() : Wake::None;
    lk.unlock();
    perform(w);
    first();
    first = nullptr;
    lk.lock();
  }
  for (;;) {
    while (!m_queue.empty()) {
      auto task = std::move(m_queue.front());
      m_queue.pop_front();
      m_queued.store(m_queue.size(), std::memory_order_release);
      const Wake w = !m_queue.empty() && m_searching == 0 ? dispatchLocked() : Wake::None;
      lk.unlock();
      perform(w);
      task();
      task = nullptr;
      lk.lock();
    }
    if (m_stopping) break;
    // Out of tasks: one thread looks a little longer before it sleeps, so that the next request
    // of a conversation finds it awake.
    if (m_searching == 0) {
      m_searching++;
      lk.unlock();
      const auto until = std::chrono::steady_clock::now() + kLookBeforeSleep;
      while (m_queued.load(std::memory_order_acquire) == 0 &&
             std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
      lk.lock();
      m_searching--;
      if (!m_queue.empty()) {
        continue;
      }
    }
    m_idle++;
    bool woke =
        m_cv.wait_for(lk, std::chrono::seconds(30), [this] { return m_wakes > 0 || m_stopping; });
    m_idle--;
    if (!woke) break;
    if (m_wakes > 0) {
      m_wakes--;
      m_searching--;
    }
  }
  m_threads--;
  m_gone.notify_all();
}

}  // namespace vfs
