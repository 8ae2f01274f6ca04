#include "engine/methods.h"

namespace vfs::engine {

void addTransferMethods(rpc::MethodTable&) {}

}  // namespace vfs::engine
