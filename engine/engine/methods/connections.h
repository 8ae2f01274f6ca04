// The connections methods: connections.*, rclone.*.
#pragma once

#include "rpc/server.h"

namespace vfs::engine {

void addConnectionMethods(rpc::MethodTable& t);

}  // namespace vfs::engine
