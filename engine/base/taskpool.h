// An elastic pool of threads: a task never waits for another task to finish, since a new
// thread is started whenever none is idle; idle threads are reused and retire after a while.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace vfs {

class TaskPool {
public:
    static TaskPool& shared();
    void run(std::function<void()> task);

private:
    enum class Wake { none, notify, spawn };
    Wake dispatchLocked();
    void perform(Wake w);
    void worker();

    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    int sleeping_ = 0;   // workers waiting on cv_
    int wakes_ = 0;      // notifications sent and not yet taken by a sleeping worker
    int searching_ = 0;  // workers woken or started that haven't looked at the queue yet
};

}  // namespace vfs
