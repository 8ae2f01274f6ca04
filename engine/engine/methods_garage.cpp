#include "engine/methods.h"

namespace vfs::engine {

void addGarageMethods(rpc::MethodTable&) {}

}  // namespace vfs::engine
