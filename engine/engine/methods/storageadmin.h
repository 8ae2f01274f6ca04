// The storage administration methods: bucket.*, object.*, admin.info, keys.*.
#pragma once

#include "rpc/server.h"

namespace vfs::engine {

void addStorageAdminMethods(rpc::MethodTable& t);

}  // namespace vfs::engine
