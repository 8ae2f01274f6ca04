// Which key management a connection has (admin.info), and its access keys: IAM users and keys
// for AWS, R2 API tokens for R2.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/result.h"
#include "engine/providers/keyrecords.h"

namespace vfs::engine {

// One connection's access keys, as its provider manages them (IAM users' keys on AWS, API tokens
// on R2). Which one a connection has is chosen once, with its admin information.
class KeyAdmin {
 public:
  virtual ~KeyAdmin() = default;
  virtual Result<std::vector<AccessKey>> list(const Context& ctx, const std::string& user) = 0;
  virtual Result<NewKey> create(const Context& ctx, const KeyRequest& r) = 0;
  virtual Status remove(const Context& ctx, const KeyRef& r) = 0;
  virtual Status setActive(const Context& ctx, const KeyRef& r, bool active) = 0;
  // The users whose keys can be listed; the connection's own user first.
  virtual Result<std::vector<std::string>> users(const Context& ctx) = 0;
};

Result<StorageAdmin> adminInfo(const Context& ctx, const std::string& connection);
Result<std::vector<std::string>> iamUsers(const Context& ctx, const std::string& connection);
Result<std::vector<AccessKey>> listKeys(const Context& ctx, const std::string& connection,
                                        const std::string& user);
Result<NewKey> createKey(const Context& ctx, const KeyRequest& r);
Status setKeyActive(const Context& ctx, const KeyRef& r, bool active);
Status deleteKey(const Context& ctx, const KeyRef& r);

}  // namespace vfs::engine
