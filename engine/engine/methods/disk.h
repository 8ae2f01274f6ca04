// The disk methods: disk.*.
#pragma once

#include "rpc/server.h"

namespace vfs::engine {

void addDiskMethods(rpc::MethodTable& t);

}  // namespace vfs::engine
