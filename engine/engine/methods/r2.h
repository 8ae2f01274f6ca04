// The r2 methods: r2.*.
#pragma once

#include "rpc/server.h"

namespace vfs::engine {

void addR2Methods(rpc::MethodTable& t);

}  // namespace vfs::engine
