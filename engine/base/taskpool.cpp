#include "base/taskpool.h"

#include <chrono>
#include <thread>

namespace vfs {

// How tasks find threads. While the queue holds tasks, at least one worker is on its way to
// it ("searching": woken, or just started). A worker that takes a task and leaves others
// behind sends the next worker on its way before it runs its own, so every queued task gets
// a thread of its own without waiting for any running task; and the thread that queues tasks
// wakes a worker only when none is already coming. Under a stream of requests, workers that
// finish a task take the next one at once, and most tasks cost no wake-up at all.

TaskPool& TaskPool::shared() {
    // Never destroyed: threads may still be parked in it while the process exits.
    static TaskPool* pool = new TaskPool();
    return *pool;
}

TaskPool::Wake TaskPool::dispatchLocked() {
    searching_++;
    if (sleeping_ > wakes_) {
        wakes_++;
        return Wake::notify;
    }
    return Wake::spawn;
}

void TaskPool::perform(Wake w) {
    if (w == Wake::notify) cv_.notify_one();
    if (w == Wake::spawn) std::thread([this] { worker(); }).detach();
}

void TaskPool::run(std::function<void()> task) {
    Wake w = Wake::none;
    {
        std::lock_guard<std::mutex> lk(mu_);
        queue_.push_back(std::move(task));
        if (searching_ == 0) w = dispatchLocked();
    }
    perform(w);
}

void TaskPool::worker() {
    std::unique_lock<std::mutex> lk(mu_);
    searching_--;  // started searching by dispatchLocked
    for (;;) {
        while (!queue_.empty()) {
            auto task = std::move(queue_.front());
            queue_.pop_front();
            Wake w = (!queue_.empty() && searching_ == 0) ? dispatchLocked() : Wake::none;
            lk.unlock();
            perform(w);
            task();
            task = nullptr;
            lk.lock();
        }
        sleeping_++;
        bool woke = cv_.wait_for(lk, std::chrono::seconds(30), [this] { return wakes_ > 0; });
        sleeping_--;
        if (!woke) return;
        wakes_--;
        searching_--;
    }
}

}  // namespace vfs
