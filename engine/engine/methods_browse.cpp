/*
 * Defines addBrowseMethods with an empty body, leaving the table it is given unchanged.
 */
#include "engine/methods.h"

namespace vfs::engine {

void addBrowseMethods(rpc::MethodTable&) {}

}  // namespace vfs::engine
