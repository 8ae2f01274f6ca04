#include "engine/browse/answerwatch.h"

namespace vfs::engine {

AnswerWatch::AnswerWatch(const Context& ctx, Probe probe, AnswerTiming timing)
    : m_work(ctx.child()), m_probe(std::move(probe)), m_timing(timing) {
  m_thread = std::thread([this] { watch(); });
}

AnswerWatch::~AnswerWatch() {
  finish();
  m_thread.join();
}

void AnswerWatch::finish() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_finished = true;
  }
  m_changed.notify_all();
}

bool AnswerWatch::cutShort() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_cut;
}

void AnswerWatch::watch() {
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_changed.wait_until(lock, start + m_timing.grace, [this] { return m_finished; })) return;

  // The probe runs on its own thread with a context of its own, cancelled with the work's.
  Context probing = m_work.child();
  std::thread prober;
  if (m_probe) {
    prober = std::thread([this, probing] {
      m_probe(probing);
      {
        std::lock_guard<std::mutex> answered(m_mutex);
        if (!probing.cancelled()) m_answered = true;
      }
      m_changed.notify_all();
    });
  }
  bool settled = m_changed.wait_until(lock, start + m_timing.deadline,
                                      [this] { return m_finished || m_answered; });
  if (!settled) m_cut = true;
  lock.unlock();
  if (!settled) m_work.cancel();  // the probe with it
  if (!prober.joinable()) return;
  // The work has ended or the server answered: a probe still waiting is no longer needed once
  // the work ends.
  lock.lock();
  m_changed.wait(lock, [this] { return m_finished || m_answered; });
  lock.unlock();
  probing.cancel();
  prober.join();
}

}  // namespace vfs::engine
