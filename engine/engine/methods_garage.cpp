/*
 * Registers one RPC method that passes its decoded request and the caller's context straight to
 * GarageCall.
 */
#include "engine/methods.h"
#include "engine/siblings.h"

namespace vfs::engine {

void addGarageMethods(rpc::MethodTable& t) {
    t["garage.call"] = rpc::bind<GarageCallRequest>(
        [](const Context& ctx, const GarageCallRequest& p) -> Result<Json> { return GarageCall(ctx, p); });
}

}  // namespace vfs::engine
