/*
 * Cancelling takes the callbacks out under the mutex and runs them after releasing it, so one may
 * call onCancel() or remove() on the same state without deadlock.
 */
#include "base/context.h"

#include <vector>

namespace vfs {

void CancelState::cancel() {
  std::vector<std::function<void()>> run;
  {
    std::lock_guard<std::mutex> lk(m_mu);
    if (m_cancelled.exchange(true)) return;
    for (auto& [k, fn] : m_callbacks) run.push_back(std::move(fn));
    m_callbacks.clear();
  }
  for (auto& fn : run) fn();
}

// Returns 0 when fn has already run here and nothing was stored; real tokens start at 1, so
// remove() ignores 0.
uint64_t CancelState::onCancel(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lk(m_mu);
    if (!m_cancelled.load()) {
      uint64_t t = m_next++;
      m_callbacks.emplace(t, std::move(fn));
      return t;
    }
  }
  fn();
  return 0;
}

void CancelState::remove(uint64_t token) {
  if (token == 0) return;
  std::lock_guard<std::mutex> lk(m_mu);
  m_callbacks.erase(token);
}

Context Context::child() const {
  Context c;
  std::weak_ptr<CancelState> weak = c.m_s;
  // The parent keeps only a weak link, so a finished child isn't kept alive by it.
  m_s->onCancel([weak] {
    if (auto s = weak.lock()) s->cancel();
  });
  return c;
}

}  // namespace vfs
