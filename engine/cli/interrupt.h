// Ctrl-C for commands that cancel their work: the first interrupt ends a context, a second one
// quits at once.
#pragma once

#include "base/context.h"

namespace vfs::cli {

// A context that ends at the first interrupt (Ctrl-C) while the object lives.
class InterruptContext {
 public:
  InterruptContext();
  ~InterruptContext();
  const Context& ctx() const { return m_ctx; }

 private:
  Context m_ctx;
};

}  // namespace vfs::cli
