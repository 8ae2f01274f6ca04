// Calls whose failures the library only counts. Some backends report a folder they can't read
// (the local one: permission denied) by logging and counting an error while the call itself
// answers success with what it could read: an unreadable folder would list as empty. These
// calls run in a statistics group of their own and fail with the group's last error when it
// counted any.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"

namespace vfs::library {

// Like Rclone::call, failing with the library's own reason when the call counted an error.
Result<Json> callChecked(const Context& ctx, const std::string& method, Json params);
// The same, handing the reply's text to onData piece by piece as it arrives.
Status callStreamChecked(const Context& ctx, const std::string& method, Json params,
                         const std::function<void(std::string_view)>& onData);

}  // namespace vfs::library
