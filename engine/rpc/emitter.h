// The engine's event callback, for whatever reports events (transfers, jobs) without needing
// the server that writes them.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/json.h"

namespace vfs::rpc {

// An event name and optional data.
using Emitter = std::function<void(const std::string& name, const std::optional<Json>& data)>;

}  // namespace vfs::rpc
