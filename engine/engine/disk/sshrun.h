// Script runners: a connection turned into a function that runs a POSIX shell script (read by
// `sh -s` from its standard input) and answers what the script printed on standard output.
// This computer runs /bin/sh; the host of an SFTP connection is reached through the
// connection's own ssh command, the system `ssh` in batch mode, or the built-in SSH client
// when the connection holds a password or an inline key.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "base/context.h"
#include "base/result.h"
#include "engine/disk/sshtarget.h"
#include "store/connections.h"

namespace vfs::engine {

// Runs one script; the result is its standard output. A script that fails part-way but
// printed something counts as a success. A cancelled context kills the script and answers
// the cancellation.
using ScriptRunner = std::function<Result<std::string>(const Context&, const std::string& script)>;

// The one message for a connection that isn't this computer or SFTP.
extern const char* const kNeedSftp;

// The runner of a connection id: "local" runs here, an SFTP connection runs on its host. The
// connection's section comes from the connection registry (its failure unchanged).
Result<ScriptRunner> shellRunner(const Context& ctx, const std::string& connection);

// SSH target of a saved connection (options plus its keyring secrets, which are in clear).
// Fails with kNeedSftp when its backend isn't SFTP.
Result<SshTarget> sshTargetFromSaved(const store::Connection& c);
// SSH target of a section the configuration overlay holds by that name (a remote of the user's
// rclone.conf, or a sibling application's section).
Result<SshTarget> sshTargetFromRemote(const std::string& name);
// SSH target from storage-library section values, as rclone.conf stores them: `pass` and
// `key_file_pass` obscured. Fails with kNeedSftp when `type` isn't "sftp".
Result<SshTarget> sshTargetFromSection(const std::map<std::string, std::string>& values);

// The runners themselves.
Result<std::string> runLocal(const Context& ctx, const std::string& script);
// Runs `/bin/sh -c "<command> 'sh -s'"` with the script on standard input.
Result<std::string> runExternal(const Context& ctx, const std::string& command,
                                const std::string& script);
ScriptRunner runnerFor(const SshTarget& t);

// The system ssh command line for a target, every word single-quoted, joined by blanks.
std::string systemSSH(const SshTarget& t);

// One word for /bin/sh: in single quotes, a quote inside written as '\''.
std::string shellQuote(const std::string& word);
// The clear form of a value the storage library stored obscured; a value that can't be
// revealed is taken as plain text, an empty one stays empty.
std::string reveal(const std::string& value);

}  // namespace vfs::engine
