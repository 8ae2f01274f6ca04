// The engine's remote interface: every method name and its handler.
#pragma once

#include <string>
#include <vector>

#include "rpc/server.h"

namespace vfs::engine {

// The method table (without "request.cancel", which the server adds).
rpc::MethodTable Methods();
// The method names, sorted in byte order.
std::vector<std::string> MethodNames();

}  // namespace vfs::engine
