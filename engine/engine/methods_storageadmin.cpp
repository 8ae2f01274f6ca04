/*
 * Leaves the method table unchanged, because the function has no statements.
 */
#include "engine/methods.h"

namespace vfs::engine {

void addStorageAdminMethods(rpc::MethodTable&) {}

}  // namespace vfs::engine
