#include "cli/interrupt.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

namespace vfs::cli {

namespace {

// The self-pipe that carries an interrupt from the signal handler to the context's watcher.
int interruptPipe[2] = {-1, -1};
void onInterrupt(int) {
  char c = 1;
  (void)!::write(interruptPipe[1], &c, 1);
}

}  // namespace

InterruptContext::InterruptContext() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (::pipe2(interruptPipe, O_CLOEXEC) != 0) interruptPipe[0] = -1;
  });
  if (interruptPipe[0] < 0) return;
  struct sigaction sa {};
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, nullptr);
  Context ctx = m_ctx;
  std::thread([ctx] {
    char c;
    while (::read(interruptPipe[0], &c, 1) < 0 && errno == EINTR) {}
    // A second Ctrl-C, while what the first one cancelled is cleaned up, ends the process.
    ::signal(SIGINT, SIG_DFL);
    ctx.cancel();
  }).detach();
}

InterruptContext::~InterruptContext() {
  // Releases the signal: a later Ctrl-C ends the process as usual.
  ::signal(SIGINT, SIG_DFL);
}

}  // namespace vfs::cli
