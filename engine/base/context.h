// A cancellable context: one per request (or per transfer). Long operations poll
// cancelled() or register a callback that aborts their blocking call.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace vfs {

class CancelState {
 public:
  bool cancelled() const { return m_cancelled.load(std::memory_order_acquire); }
  void cancel();
  // Registers fn to run once on cancel (at once when already cancelled); returns a token for
  // remove().
  uint64_t onCancel(std::function<void()> fn);
  void remove(uint64_t token);

 private:
  std::atomic<bool> m_cancelled{false};
  std::mutex m_mu;
  uint64_t m_next = 1;
  std::map<uint64_t, std::function<void()>> m_callbacks;
};

class Context {
 public:
  Context() : m_s(std::make_shared<CancelState>()) {}
  static Context background() { return Context(); }

  bool cancelled() const { return m_s->cancelled(); }
  void cancel() const { m_s->cancel(); }
  uint64_t onCancel(std::function<void()> fn) const { return m_s->onCancel(std::move(fn)); }
  void removeCallback(uint64_t token) const { m_s->remove(token); }
  // A child context that is cancelled with this one, and can be cancelled on its own.
  Context child() const;

 private:
  std::shared_ptr<CancelState> m_s;
};

// Scoped registration of a cancel callback.
class CancelHook {
 public:
  CancelHook(const Context& ctx, std::function<void()> fn)
      : m_ctx(ctx), m_token(ctx.onCancel(std::move(fn))) {}
  ~CancelHook() { m_ctx.removeCallback(m_token); }
  CancelHook(const CancelHook&) = delete;
  CancelHook& operator=(const CancelHook&) = delete;

 private:
  Context m_ctx;
  uint64_t m_token;
};

}  // namespace vfs
