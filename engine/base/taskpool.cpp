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
    : bound_(bound < 1 ? 1 : bound), spawn_(std::move(spawn)) {
  if (!spawn_) spawn_ = [](std::function<void()> fn) { std::thread(std::move(fn)).detach(); };
}

TaskPool::~TaskPool() {
  std::unique_lock<std::mutex> lk(mu_);
  stopping_ = true;
  cv_.notify_all();
  gone_.wait(lk, [this] { return threads_ == 0; });
}

TaskPool& TaskPool::shared() {
  // Never destroyed: threads may still be parked in it while the process exits.
  static TaskPool* pool = new TaskPool();
  return *pool;
}

TaskPool::Wake TaskPool::dispatchLocked() {
  if (idle_ > wakes_) {
    wakes_++;
    searching_++;
    return Wake::Notify;
  }
  if (threads_ < bound_) {
    threads_++;
    searching_++;
    return Wake::Spawn;
  }
  return Wake::None;  // at the bound: the next thread that finishes a task takes it
}

void TaskPool::perform(Wake w) {
  if (w == Wake::Notify) cv_.notify_one();
  if (w != Wake::Spawn) return;
  try {
    spawn_([this] { worker(nullptr); });
  } catch (const std::exception&) {
    std::lock_guard<std::mutex> lk(mu_);
    threads_--;
    searching_--;
  }
}

Status TaskPool::run(std::function<void()> task) {
  std::unique_lock<std::mutex> lk(mu_);
  if (searching_ > 0 || idle_ > wakes_ || threads_ >= bound_) {
    queue_.push_back(std::move(task));
    queued_.store(queue_.size(), std::memory_order_release);
    const Wake w = searching_ > 0 ? Wake::None : dispatchLocked();
    lk.unlock();
    perform(w);
    return Status::Ok();
  }
  // No thread is idle or coming: this task gets a new thread of its own.
  threads_++;
  searching_++;
  lk.unlock();
  try {
    spawn_([this, task = std::move(task)]() mutable { worker(std::move(task)); });
  } catch (const std::exception& e) {
    lk.lock();
    threads_--;
    searching_--;
    // Tasks queued meanwhile counted on this thread.
    const Wake w = !queue_.empty() && searching_ == 0 ? dispatchLocked() : Wake::None;
    lk.unlock();
    perform(w);
    return err(std::string("no thread to run it on: ") + e.what());
  }
  return Status::Ok();
}

void TaskPool::worker(std::function<void()> first) {
  std::unique_lock<std::mutex> lk(mu_);
  searching_--;  // started searching in run() or dispatchLocked()
  if (first) {
    const Wake w = !queue_.empty() && searching_ == 0 ? dispatchLocked() : Wake::None;
    lk.unlock();
    perform(w);
    first();
    first = nullptr;
    lk.lock();
  }
  for (;;) {
    while (!queue_.empty()) {
      auto task = std::move(queue_.front());
      queue_.pop_front();
      queued_.store(queue_.size(), std::memory_order_release);
      const Wake w = !queue_.empty() && searching_ == 0 ? dispatchLocked() : Wake::None;
      lk.unlock();
      perform(w);
      task();
      task = nullptr;
      lk.lock();
    }
    if (stopping_) break;
    // Out of tasks: one thread looks a little longer before it sleeps, so that the next request
    // of a conversation finds it awake.
    if (searching_ == 0) {
      searching_++;
      lk.unlock();
      const auto until = std::chrono::steady_clock::now() + kLookBeforeSleep;
      while (queued_.load(std::memory_order_acquire) == 0 &&
             std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
      lk.lock();
      searching_--;
      if (!queue_.empty()) {
        continue;
      }
    }
    idle_++;
    bool woke =
        cv_.wait_for(lk, std::chrono::seconds(30), [this] { return wakes_ > 0 || stopping_; });
    idle_--;
    if (!woke) break;
    if (wakes_ > 0) {
      wakes_--;
      searching_--;
    }
  }
  threads_--;
  gone_.notify_all();
}

}  // namespace vfs
