// The built-in SSH client (libssh): runs `/bin/sh -s` on a host with the script on its standard
// input. Keys come only from the connection (never ~/.ssh/m_id*), then the agent, then the
// password; the host key must already be in the chosen known-hosts file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/result.h"
#include "engine/disk/sshtarget.h"

namespace vfs::engine {

// What a run keeps of a script's output: standard output up to kMaxScriptOutput (a larger one
// stops the script and fails with "the server's answer is too large"), standard error up to
// kMaxScriptErrors (the rest is read and dropped).
constexpr size_t kMaxScriptOutput = 64u << 20;
constexpr size_t kMaxScriptErrors = 64u << 10;

struct SshKey;  // a parsed private key

struct SshSettings {
  std::string host;  // as configured (an IPv6 address without brackets)
  int port = 22;
  std::string user;
  std::string password;
  std::vector<std::shared_ptr<SshKey>> keys;  // inline key first, then the key file
  bool agent = false;                         // SSH_AUTH_SOCK set and answering
  std::string knownHosts;                     // the file host keys must match
  int connectTimeoutSeconds = 20;

  // "host:port", the host in brackets when it holds ":".
  std::string address() const;
};

// Settings of the built-in client for a target: parses the keys, picks the known-hosts file.
// Errors: "the connection has no host", "key_pem: …", "key file: …", "known hosts: …".
Result<SshSettings> sshConfig(const SshTarget& t);

// Runs the script; on cancellation the remote command is sent KILL and the connection closed.
Result<std::string> runSSH(const Context& ctx, const SshSettings& s, const std::string& script);

}  // namespace vfs::engine
