/*
 * Passes connection values that need no key derived from a token, refuses the others, and reads a
 * connection's token from the secret store.
 */
#include "engine/r2.h"

#include "base/strings.h"
#include "store/secrets.h"

namespace vfs::engine {

Status r2Credentials(const Context&, std::map<std::string, std::string>& values, const std::string& token) {
    auto key = values.find("access_key_id");
    // A blank access_key_id counts as missing.
    if (token.empty() || (key != values.end() && !trim(key->second).empty())) return Status::Ok();
    return err("verify API token: the Cloudflare API isn't available in this build yet");
}

std::string tokenFor(const std::string& connectionId) {
    auto t = store::Secret(connectionId, "cloudflare_api_token");
    return t ? *t : std::string();
}

}  // namespace vfs::engine
