#include "base/taskpool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vfs {
namespace {

// Counts arrivals; waiters block until everyone has arrived (or the guard against a hang ends).
class Meeting {
public:
    explicit Meeting(int expected) : expected_(expected) {}
    // Returns false when the others didn't all come: some task waited for another to finish.
    bool arriveAndWait() {
        std::unique_lock<std::mutex> lk(mu_);
        arrived_++;
        cv_.notify_all();
        return cv_.wait_for(lk, std::chrono::seconds(60), [this] { return arrived_ >= expected_; });
    }
    void waitAll() {
        std::unique_lock<std::mutex> lk(mu_);
        cv_.wait_for(lk, std::chrono::seconds(60), [this] { return done_ >= expected_; });
    }
    void done(bool ok) {
        std::lock_guard<std::mutex> lk(mu_);
        done_++;
        if (ok) met_++;
        cv_.notify_all();
    }
    int met() {
        std::lock_guard<std::mutex> lk(mu_);
        return met_;
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    int expected_, arrived_ = 0, done_ = 0, met_ = 0;
};

// Every task of a burst waits for all the others to start: this only ends when each one got a
// thread of its own, whether it came from one thread or from several at once, into a pool
// that is cold or has threads left over from the round before.
TEST(TaskPool, EveryTaskOfABurstRunsAtOnceBesideTheOthers) {
    struct Round {
        int submitters;
        int tasksEach;
    } rounds[] = {{1, 64}, {1, 200}, {4, 50}, {8, 8}, {1, 1}};
    for (const auto& r : rounds) {
        int total = r.submitters * r.tasksEach;
        // Shared with the tasks: after a failure, stragglers may still run once the round is over.
        auto meeting = std::make_shared<Meeting>(total);
        std::vector<std::thread> submitters;
        for (int s = 0; s < r.submitters; s++)
            submitters.emplace_back([&] {
                for (int i = 0; i < r.tasksEach; i++)
                    TaskPool::shared().run([meeting] { meeting->done(meeting->arriveAndWait()); });
            });
        for (auto& t : submitters) t.join();
        meeting->waitAll();
        EXPECT_EQ(meeting->met(), total) << r.submitters << " x " << r.tasksEach;
    }
}

// Tasks queued from inside running tasks start as well, while their parents still run.
TEST(TaskPool, TasksStartedByTasksRunBesideThem) {
    constexpr int kParents = 16;
    auto meeting = std::make_shared<Meeting>(2 * kParents);
    for (int i = 0; i < kParents; i++)
        TaskPool::shared().run([meeting] {
            TaskPool::shared().run([meeting] { meeting->done(meeting->arriveAndWait()); });
            meeting->done(meeting->arriveAndWait());
        });
    meeting->waitAll();
    EXPECT_EQ(meeting->met(), 2 * kParents);
}

}  // namespace
}  // namespace vfs
