#include "engine/methods.h"

namespace vfs::engine {

void addJobMethods(rpc::MethodTable&) {}

}  // namespace vfs::engine
