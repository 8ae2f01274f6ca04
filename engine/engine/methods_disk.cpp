#include "engine/methods.h"

namespace vfs::engine {

void addDiskMethods(rpc::MethodTable&) {}

}  // namespace vfs::engine
