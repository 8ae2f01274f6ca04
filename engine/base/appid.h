#pragma once

namespace vfs {
// The application identifier: keyring service, D-Bus name, desktop file and login agent.
inline constexpr const char* kAppId = "io.vantrel.VantrelFS";
}  // namespace vfs
