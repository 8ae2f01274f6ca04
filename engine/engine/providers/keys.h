// Which key management a connection has (admin.info), and its access keys: IAM users and keys
// for AWS, R2 API tokens for R2.
#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "base/result.h"
#include "engine/providers/keyrecords.h"

namespace vfs::engine {

Result<StorageAdmin> AdminInfo(const Context& ctx, const std::string& connection);
Result<std::vector<std::string>> IAMUsers(const Context& ctx, const std::string& connection);
Result<std::vector<AccessKey>> ListKeys(const Context& ctx, const std::string& connection,
                                        const std::string& user);
Result<NewKey> CreateKey(const Context& ctx, const KeyRequest& r);
Status SetKeyActive(const Context& ctx, const KeyRef& r, bool active);
Status DeleteKey(const Context& ctx, const KeyRef& r);

}  // namespace vfs::engine
