// The garage methods: garage.call.
#pragma once

#include "rpc/server.h"

namespace vfs::engine {

void addGarageMethods(rpc::MethodTable& t);

}  // namespace vfs::engine
