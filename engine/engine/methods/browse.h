// The browse methods: list, stat, size, mkdir, delete, rename, link, about, fetch.
#pragma once

#include "rpc/server.h"

namespace vfs::engine {

void addBrowseMethods(rpc::MethodTable& t);

}  // namespace vfs::engine
