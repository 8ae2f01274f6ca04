#include "base/context.h"

#include <vector>

namespace vfs {

void CancelState::cancel() {
  std::vector<std::function<void()>> run;
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (cancelled_.exchange(true)) return;
    for (auto& [k, fn] : callbacks_) run.push_back(std::move(fn));
    callbacks_.clear();
  }
  for (auto& fn : run) fn();
}

uint64_t CancelState::onCancel(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (!cancelled_.load()) {
      uint64_t t = next_++;
      callbacks_.emplace(t, std::move(fn));
      return t;
    }
  }
  fn();
  return 0;
}

void CancelState::remove(uint64_t token) {
  if (token == 0) return;
  std::lock_guard<std::mutex> lk(mu_);
  callbacks_.erase(token);
}

Context Context::child() const {
  Context c;
  std::weak_ptr<CancelState> weak = c.s_;
  // The parent keeps only a weak link, so a finished child isn't kept alive by it.
  s_->onCancel([weak] {
    if (auto s = weak.lock()) s->cancel();
  });
  return c;
}

}  // namespace vfs
