// The engine's remote interface: every method name and its handler.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rpc/server.h"

namespace vfs::engine {

class Manager;

// The method table (without "request.cancel", which the server adds), over one transfer
// manager; without one, over a manager of its own that sends no events and keeps no records.
// The table is the one list of method names.
rpc::MethodTable methods(std::shared_ptr<Manager> transfers = nullptr);
// The method names, sorted in byte order.
std::vector<std::string> methodNames();

}  // namespace vfs::engine
