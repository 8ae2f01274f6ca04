#include "base/taskpool.h"

#include <chrono>
#include <thread>

namespace vfs {

TaskPool& TaskPool::shared() {
    // Never destroyed: threads may still be parked in it while the process exits.
    static TaskPool* pool = new TaskPool();
    return *pool;
}

void TaskPool::run(std::function<void()> task) {
    bool spawn = false;
    {
        std::lock_guard<std::mutex> lk(mu_);
        queue_.push_back(std::move(task));
        // Every queued task needs a waiting worker of its own, or a new one.
        spawn = queue_.size() > static_cast<size_t>(idle_);
    }
    if (spawn) {
        std::thread([this] { worker(); }).detach();
    } else {
        cv_.notify_one();
    }
}

void TaskPool::worker() {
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
        idle_++;
        bool woke = cv_.wait_for(lk, std::chrono::seconds(30), [this] { return !queue_.empty(); });
        idle_--;
        if (!woke) return;
    }
}

}  // namespace vfs
