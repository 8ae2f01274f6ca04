// The transfers methods: transfers.*, over the transfer manager.
#pragma once

#include <memory>

#include "rpc/server.h"

namespace vfs::engine {

class Manager;

void addTransferMethods(rpc::MethodTable& t, const std::shared_ptr<Manager>& m);

}  // namespace vfs::engine
