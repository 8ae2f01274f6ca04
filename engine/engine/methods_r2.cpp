/*
 * Adds nothing to the method table, because the body is empty.
 */
#include "engine/methods.h"

namespace vfs::engine {

void addR2Methods(rpc::MethodTable&) {}

}  // namespace vfs::engine
