// The jobs methods: jobs.*; runs go to the transfer manager.
#pragma once

#include <memory>

#include "rpc/server.h"

namespace vfs::engine {

class Manager;

void addJobMethods(rpc::MethodTable& t, const std::shared_ptr<Manager>& m);

}  // namespace vfs::engine
