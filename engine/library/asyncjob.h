// Long library calls run as async jobs of the child, so that a cancelled context can stop them.
#pragma once

#include <string>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"

namespace vfs::library {

// Runs one library call as an async job in a stats group and waits for it; cancelling ctx stops
// the job. The job's error text is the error.
Status runJob(const Context& ctx, const std::string& method, Json params, const std::string& group);

}  // namespace vfs::library
