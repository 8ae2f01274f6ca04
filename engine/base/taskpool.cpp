#include "base/taskpool.h"

#include <chrono>
#include <system_error>
#include <thread>

namespace vfs {

// How tasks find threads. A task handed over while more threads idle than were already woken
// wakes one of them; else, below the bound, it gets a new thread of its own at once; at the
// bound it waits in the queue, which every thread looks at after each task before it idles.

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

Status TaskPool::run(std::function<void()> task) {
  {
    std::unique_lock<std::mutex> lk(mu_);
    if (idle_ > wakes_ || threads_ >= bound_) {
      queue_.push_back(std::move(task));
      if (idle_ > wakes_) {
        wakes_++;
        lk.unlock();
        cv_.notify_one();
      }
      return Status::Ok();
    }
    threads_++;
  }
  try {
    spawn_([this, task = std::move(task)]() mutable { worker(std::move(task)); });
  } catch (const std::exception& e) {
    std::lock_guard<std::mutex> lk(mu_);
    threads_--;
    return err(std::string("no thread to run it on: ") + e.what());
  }
  return Status::Ok();
}

void TaskPool::worker(std::function<void()> first) {
  first();
  first = nullptr;
  std::unique_lock<std::mutex> lk(mu_);
  for (;;) {
    while (!queue_.empty()) {
      auto task = std::move(queue_.front());
      queue_.pop_front();
      lk.unlock();
      task();
      task = nullptr;
      lk.lock();
    }
    if (stopping_) break;
    idle_++;
    bool woke =
        cv_.wait_for(lk, std::chrono::seconds(30), [this] { return wakes_ > 0 || stopping_; });
    idle_--;
    if (!woke) break;
    if (wakes_ > 0) wakes_--;
  }
  threads_--;
  gone_.notify_all();
}

}  // namespace vfs
