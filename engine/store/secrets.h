// Connection secrets: the desktop keyring (Secret Service through libsecret), or a table in
// this process when VANTRELFS_NO_KEYCHAIN is set (read at every call).
#pragma once

#include <string>

#include "base/result.h"

namespace vfs::store {

// "<connection id>/<option key>": the account text of one secret.
std::string secretAccount(const std::string& id, const std::string& key);

// Errors: "secret not found" for a missing item; keyring failures name the account.
Result<std::string> keychainGet(const std::string& account);
// Writes the value; a new item gets the label, an existing one keeps its own.
Status keychainSet(const std::string& account, const std::string& label, const std::string& value);
// A missing item is no error.
Status keychainDelete(const std::string& account);

Result<std::string> secret(const std::string& id, const std::string& key);
// Label "VantrelFS (<key>)".
Status setSecret(const std::string& id, const std::string& key, const std::string& value);
Status deleteSecret(const std::string& id, const std::string& key);

bool keychainDisabled();

}  // namespace vfs::store
