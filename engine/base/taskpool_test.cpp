#include "base/taskpool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <algorithm>
#include <vector>

namespace vfs {
namespace {

// Counts arrivals; waiters block until everyone has arrived (or the guard against a hang ends).
class Meeting {
 public:
  explicit Meeting(int expected) : m_expected(expected) {}
  // Returns false when the others didn't all come: some task waited for another to finish.
  bool arriveAndWait() {
    std::unique_lock<std::mutex> lk(m_mu);
    m_arrived++;
    m_cv.notify_all();
    return m_cv.wait_for(lk, std::chrono::seconds(60), [this] { return m_arrived >= m_expected; });
  }
  void waitAll() {
    std::unique_lock<std::mutex> lk(m_mu);
    m_cv.wait_for(lk, std::chrono::seconds(60), [this] { return m_done >= m_expected; });
  }
  void done(bool ok) {
    std::lock_guard<std::mutex> lk(m_mu);
    m_done++;
    if (ok) m_met++;
    m_cv.notify_all();
  }
  int met() {
    std::lock_guard<std::mutex> lk(m_mu);
    return m_met;
  }

 private:
  std::mutex m_mu;
  std::condition_variable m_cv;
  int m_expected, m_arrived = 0, m_done = 0, m_met = 0;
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

// At its bound the pool queues: never more tasks run at once than it has threads, and every
// queued task runs once a thread is free.
TEST(TaskPool, AtItsBoundTasksQueueAndAllRun) {
  TaskPool pool(3);
  std::mutex mu;
  std::condition_variable cv;
  int running = 0, most = 0, done = 0;
  bool open = false;
  for (int i = 0; i < 12; i++)
    ASSERT_TRUE(pool.run([&] {
                      std::unique_lock<std::mutex> lk(mu);
                      most = std::max(most, ++running);
                      cv.notify_all();
                      cv.wait(lk, [&] { return open; });
                      running--;
                      done++;
                      cv.notify_all();
                    })
                    .ok());
  {
    std::unique_lock<std::mutex> lk(mu);
    ASSERT_TRUE(cv.wait_for(lk, std::chrono::seconds(60), [&] { return running == 3; }));
    open = true;
    cv.notify_all();
    ASSERT_TRUE(cv.wait_for(lk, std::chrono::seconds(60), [&] { return done == 12; }));
  }
  EXPECT_EQ(most, 3);
}

// A thread that can't be started is the caller's error; the pool keeps working afterwards.
TEST(TaskPool, AThreadThatCantStartIsAnErrorNotACrash) {
  bool fail = true;
  TaskPool pool(4, [&fail](std::function<void()> fn) {
    if (fail)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    std::thread(std::move(fn)).detach();
  });
  bool ran = false;
  Status st = pool.run([&] { ran = true; });
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message.rfind("no thread to run it on: ", 0), 0u) << st.error().message;
  fail = false;
  auto meeting = std::make_shared<Meeting>(1);
  ASSERT_TRUE(pool.run([meeting] { meeting->done(true); }).ok());
  meeting->waitAll();
  EXPECT_EQ(meeting->met(), 1);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace vfs
