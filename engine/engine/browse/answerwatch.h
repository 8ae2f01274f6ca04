// Work against a server that may accept connections and then never answer. The library waits
// minutes for such a server (its idle time-out, then its retries); a listing of a large bucket
// may rightly take as long. The watch tells them apart: when the work hasn't ended after a short
// grace, one small request to the same place (the probe) is sent; if neither the work nor the
// probe has an answer by the deadline, the work is cancelled and reads kNoAnswer. A server that
// answers the probe lets the work go on for as long as it takes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "base/context.h"
#include "base/result.h"

namespace vfs::engine {

inline constexpr const char* kNoAnswer = "The server didn't answer within 20 seconds.";

struct AnswerTiming {
  std::chrono::milliseconds grace{2000};
  std::chrono::milliseconds deadline{20000};  // from the start of the work
};

class AnswerWatch {
 public:
  // A probe's answer, whatever it says (a refusal too), shows that the server answers. Without a
  // probe the work is its own: it must end by the deadline.
  using Probe = std::function<void(const Context&)>;

  AnswerWatch(const Context& ctx, Probe probe, AnswerTiming timing = {});
  ~AnswerWatch();
  AnswerWatch(const AnswerWatch&) = delete;
  AnswerWatch& operator=(const AnswerWatch&) = delete;

  // The work's context: cancelled with the caller's, and by the watch at the deadline.
  const Context& context() const { return m_work; }
  // The work has ended: a probe under way is cancelled and the watch ends.
  void finish();
  // The deadline cancelled the work (its failure should read kNoAnswer).
  bool cutShort() const;

 private:
  void watch();

  Context m_work;
  Probe m_probe;
  AnswerTiming m_timing;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_finished = false;
  bool m_answered = false;
  bool m_cut = false;
  std::thread m_thread;
};

// Runs work (returning a Status or a Result) under a watch; a failure the deadline caused reads
// kNoAnswer.
template <class Work>
auto withAnswerWatch(const Context& ctx, AnswerWatch::Probe probe, Work&& work,
                     AnswerTiming timing = {}) -> decltype(work(ctx)) {
  AnswerWatch watch(ctx, std::move(probe), timing);
  auto r = work(watch.context());
  watch.finish();
  if (!r.ok() && watch.cutShort() && !ctx.cancelled()) return err(kNoAnswer);
  return r;
}

}  // namespace vfs::engine
