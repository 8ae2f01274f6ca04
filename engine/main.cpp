// vantrelfs: the engine's entry.
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/cli.h"

int main(int argc, char** argv) {
  // A closed output pipe is an error to report, not a reason to die.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = vfs::cli::Run(args);
  std::fflush(stdout);
  std::fflush(stderr);
  // Worker threads may still be parked; leave without running static destructors under them.
  _exit(status);
}
