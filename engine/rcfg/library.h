// What the configuration needs to know of the storage library's backends, asked once per process.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"

namespace vfs::rcfg {

// The library's config/providers reply, kept after the first successful answer.
Result<Json> providers(const Context& ctx);

struct BackendMeta {
  std::string name;
  std::string prefix;               // its name in on-the-fly remotes (":<prefix>,…:")
  std::set<std::string> options;    // every option name
  std::set<std::string> passwords;  // options the library keeps obscured
};
// Errors: `didn't find backend called "<name>"`, or the library's failure.
Result<BackendMeta> backend(const Context& ctx, const std::string& name);
// Whether the library marks the backend's option as a password; false when either is unknown.
bool isPasswordOption(const std::string& backend, const std::string& key);

// The library's rule for remote names: letters, digits, "_", "-", "." and space, not starting
// with "-". Errors worded as the library words them.
Status checkRemoteName(const std::string& name);

}  // namespace vfs::rcfg
