// Guarded changes of the user's rclone.conf: readable state, an optimistic version token, a
// one-time backup, and the "used by" relation between remotes.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "rcfg/conffile.h"

namespace vfs::rcfg {

// The file's modification time in nanoseconds since the epoch, "-", its size; "" when the file
// can't be examined.
std::string version();
// Success only when the state of rclone.conf is ok; else "there's no rclone.conf at <path>",
// "rclone.conf is encrypted; edit it with `rclone config`" or "rclone.conf can't be read: <why>".
Status writable();
// The remote's keys and values as stored (passwords obscured); "no remote \"<name>\" in
// rclone.conf".
Result<std::map<std::string, std::string>> remoteValues(const std::string& name);
// Remote name -> the sorted names of the other remotes whose reference keys name it.
std::map<std::string, std::vector<std::string>> usedBy();

// Renames (newName not empty and different), sets values and deletes keys ("type" is never set or
// deleted), in one guarded change. version "" skips the token check.
Status update(const std::string& version, const std::string& name, const std::string& newName,
              const std::map<std::string, std::string>& values,
              const std::vector<std::string>& deleteKeys);

// "<name> is used by <a, b>; delete those too, or change them first".
Error inUseError(const std::string& name, const std::vector<std::string>& usedBy);
// Deletes the remote, and with cascade every remote that uses it (breadth first); returns the
// names deleted. Without cascade a remote that others use fails with inUseError.
Result<std::vector<std::string>> deleteRemote(const std::string& version, const std::string& name,
                                              bool cascade);

// The guard of every change: writable, the token when given, the backup, then the edit on the
// file under the overlay's lock and the save of the file. names: sections whose opened remotes
// must be dropped afterwards.
Status change(const std::string& version, const std::vector<std::string>& names,
              const std::function<Status(ConfFile&)>& edit);
// Copies rclone.conf once to "<path>.vantrelfs-backup" (created exclusively, mode 0600); does
// nothing when that file exists.
Status backupOnce();

// The remote names a reference value names, in order: words split at white space, a leading
// "label=" set aside when the label holds no ":", then the part before the first ":" when it is not
// empty and doesn't start with "/".
std::vector<std::string> references(const std::string& value);
// The value with references to oldName renamed to newName; words joined by single spaces.
std::string rewriteRefs(const std::string& value, const std::string& oldName,
                        const std::string& newName);
// The value with every referenced name passed through rename (nullopt keeps it); words joined by
// single spaces.
std::string mapRefs(const std::string& value,
                    const std::function<std::optional<std::string>(const std::string&)>& rename);

// The switch's refusal: "editing rclone.conf is turned off; turn it on in VantrelFS settings, or
// import the remote into VantrelFS to edit it there".
Error editingOff();
inline constexpr const char* kChangedOutside =
    "rclone.conf changed outside VantrelFS since this was loaded; reload and try again";

}  // namespace vfs::rcfg
