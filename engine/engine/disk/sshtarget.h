// Where a script runs over SSH: the host, the login and the keys of an SFTP connection.
#pragma once

#include <string>

namespace vfs::engine {

// What the disk tools need to reach the host of an SFTP connection. Secrets are in clear here
// and never leave this process except to authenticate.
struct SshTarget {
  std::string host;
  std::string port;  // empty: the default (22)
  std::string user;  // empty: ssh's default (the built-in client: this computer's user)
  std::string password;
  std::string keyFile;         // private key file; a leading "~/" means the home folder
  std::string keyPem;          // inline private key, possibly with "\n" sequences for line breaks
  std::string keyPass;         // passphrase of either key
  std::string knownHostsFile;  // empty: ~/.ssh/known_hosts; a leading "~/" means the home folder
  bool useAgent = true;        // offer the SSH agent's keys when SSH_AUTH_SOCK answers
  std::string sshCommand;      // the connection's own ssh command line, used unchanged
};

// A leading "~/" replaced by the home folder (unchanged when there is none).
std::string expandHome(const std::string& path);

}  // namespace vfs::engine
