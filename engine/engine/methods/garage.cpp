#include "engine/methods/garage.h"

#include "engine/providers/dodezazav.h"
#include "engine/providers/garage.h"
#include "engine/providers/vantrel.h"

namespace vfs::engine {

void addGarageMethods(rpc::MethodTable& t) {
  // Garage's answer goes out as Garage wrote it.
  t["garage.call"] = rpc::bind<GarageCallRequest>(
      [](const Context& ctx, const GarageCallRequest& p) -> rpc::Reply {
        auto text = garageCall(ctx, p);
        if (!text) return text.error();
        return rpc::RawJson{std::move(*text)};
      });
}

}  // namespace vfs::engine
