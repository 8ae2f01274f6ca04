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
  bool cancelled() const { return cancelled_.load(std::memory_order_acquire); }
  void cancel();
  // Registers fn to run once on cancel (at once when already cancelled); returns a token for
  // remove().
  uint64_t onCancel(std::function<void()> fn);
  void remove(uint64_t token);

 private:
  std::atomic<bool> cancelled_{false};
  std::mutex mu_;
  uint64_t next_ = 1;
  std::map<uint64_t, std::function<void()>> callbacks_;
};

class Context {
 public:
  Context() : s_(std::make_shared<CancelState>()) {}
  static Context background() { return Context(); }

  bool cancelled() const { return s_->cancelled(); }
  void cancel() const { s_->cancel(); }
  uint64_t onCancel(std::function<void()> fn) const { return s_->onCancel(std::move(fn)); }
  void removeCallback(uint64_t token) const { s_->remove(token); }
  // A child context that is cancelled with this one, and can be cancelled on its own.
  Context child() const;

 private:
  std::shared_ptr<CancelState> s_;
};

// Scoped registration of a cancel callback.
class CancelHook {
 public:
  CancelHook(const Context& ctx, std::function<void()> fn)
      : ctx_(ctx), token_(ctx.onCancel(std::move(fn))) {}
  ~CancelHook() { ctx_.removeCallback(token_); }
  CancelHook(const CancelHook&) = delete;
  CancelHook& operator=(const CancelHook&) = delete;

 private:
  Context ctx_;
  uint64_t token_;
};

}  // namespace vfs
