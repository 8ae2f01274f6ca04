// What connections need of the Cloudflare API: R2 keys derived from an API token.
//
// This build can't reach the Cloudflare API yet: a token with no keys is refused.
#pragma once

#include <map>
#include <string>

#include "base/context.h"
#include "base/result.h"

namespace vfs::engine {

// With a token and no access_key_id in values: verifies the token with Cloudflare and sets
// access_key_id (the token's id) and secret_access_key (hex SHA-256 of the trimmed token).
Status r2Credentials(const Context& ctx, std::map<std::string, std::string>& values, const std::string& token);

// The Cloudflare API token kept in the keyring for a connection ("" when none or unreadable).
std::string tokenFor(const std::string& connectionId);

}  // namespace vfs::engine
