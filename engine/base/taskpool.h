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
    void worker();

    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    int idle_ = 0;
};

}  // namespace vfs
