// A login written into an address ("https://user:pass@host/"): its password is a secret like
// any other, kept in the keyring, never in the saved address.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace vfs::engine {

struct UrlLogin {
  std::string url;   // the address without its user and password
  std::string user;  // percent-decoded
  std::string pass;  // percent-decoded; empty when the address holds none
};
// The login in the address, when it holds one ("scheme://[user[:pass]@]host…").
std::optional<UrlLogin> urlLogin(const std::string& url);

// For a WebDAV connection being saved: a password in the option "url" moves to the secret
// "pass" (its user to "user") and the address is kept without them. A user or password given
// besides that differs from the address's is refused. storedPass: the password saved before.
Status moveUrlPassword(std::map<std::string, std::string>& options,
                       std::map<std::string, std::string>& secrets,
                       const std::optional<std::string>& storedPass);

}  // namespace vfs::engine
