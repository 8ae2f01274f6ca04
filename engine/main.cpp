// vantrelfs: the engine's entry.
#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/cli.h"

int main(int argc, char** argv) {
  // Two heaps for every thread of the process. A request's thread otherwise gets a heap of its
  // own, where a freed listing of 100,000 entries stays resident (20 MiB and more) while the
  // engine idles, and a burst of short requests spends its time faulting in new heaps.
  mallopt(M_ARENA_MAX, 2);
  // A closed output pipe is an error to report, not a reason to die.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = vfs::cli::run(args);
  std::fflush(stdout);
  std::fflush(stderr);
  // Worker threads may still be parked; leave without running static destructors under them.
  _exit(status);
}
