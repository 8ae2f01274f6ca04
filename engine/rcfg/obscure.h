// The library's reversible obscuring of password values, the form rclone.conf keeps them in:
// AES-256-CTR under the library's fixed key, a random 16-byte IV in front, base64url without
// padding. It hides a password from a glance, nothing more.
#pragma once

#include <string>

#include "base/result.h"

namespace vfs::rcfg {

Result<std::string> obscure(const std::string& clear);
// Errors: "input too short when revealing password - is it obscured?" and base64 failures.
Result<std::string> reveal(const std::string& obscured);

}  // namespace vfs::rcfg
