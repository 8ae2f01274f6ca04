#include "engine/methods.h"

namespace vfs::engine {

void addConnectionMethods(rpc::MethodTable&) {}

}  // namespace vfs::engine
