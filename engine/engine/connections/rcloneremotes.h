// The remotes of the user's rclone.conf as connections: how each is listed (which preset it
// resembles, options and secrets), edited, renamed, deleted and imported into a saved connection,
// and the Cloudflare API token the engine keeps for a remote in the keyring.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "engine/connections/ids.h"
#include "store/connections.h"

namespace vfs::engine {

// Params of "rclone.save".
struct RcloneSaveRequest {
  std::string name;
  std::string newName;  // trimmed; empty or equal: no rename
  std::string version;  // rclone.conf's version token the form was made from; empty skips the check
  std::map<std::string, std::string> values;
  std::vector<std::string> clearSecrets;
};
void decode(Decoder& d, RcloneSaveRequest& r);

// "s3" with provider Cloudflare -> "r2"; s3 -> "s3"; b2, ftp, smb, sftp, webdav, azureblob as they
// are; "google cloud storage" -> "gcs"; anything else "custom".
std::string presetForRemote(const std::string& type,
                            const std::map<std::string, std::string>& values);
// The remote's values but "type" split into options and the secret keys that have a value.
void splitRemote(const std::string& type, const std::string& preset,
                 const std::map<std::string, std::string>& values,
                 std::map<std::string, std::string>& options, std::vector<std::string>& secrets);
ConnectionItem rcloneItem(const std::string& name, const std::string& type,
                          const std::map<std::string, std::vector<std::string>>& usedBy);

Result<ConnectionItem> saveRcloneRemote(const RcloneSaveRequest& req);
Result<std::vector<std::string>> deleteRcloneRemote(const std::string& name,
                                                    const std::string& version, bool cascade);
Result<store::Connection> importRemote(const std::string& name, const std::string& version,
                                       bool remove);

// The remote's type and its values without "type", passwords revealed (used to test it).
struct RemoteForTest {
  std::string type;
  std::map<std::string, std::string> values;
};
Result<RemoteForTest> rcloneTestValues(const std::string& name);

}  // namespace vfs::engine
