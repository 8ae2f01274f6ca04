// The command line of vantrelfs.
#pragma once

#include <string>
#include <vector>

#include "base/context.h"

namespace vfs::cli {

// Parses and runs one command; prints a failure once (text, or compact JSON with --json) and
// returns 1 for it, 0 otherwise.
int Run(const std::vector<std::string>& args);

// A context that ends at the first interrupt (Ctrl-C) while the object lives.
class InterruptContext {
public:
    InterruptContext();
    ~InterruptContext();
    const Context& ctx() const { return ctx_; }

private:
    Context ctx_;
};

}  // namespace vfs::cli
