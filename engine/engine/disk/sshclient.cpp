/*
 * Runs a shell script on a remote host over SSH and returns what it prints to standard output.
 * sshConfig turns an SshTarget into SshSettings, failing early on a bad port, key or known-hosts
 * file; runSSH then takes those settings, dials, checks the host key, logs in and feeds the script
 * to a remote shell. The host key check comes before the login, so no password goes to a host that
 * failed it. A cancel shuts the socket down while libssh is connecting, logging in or sending the
 * script; afterwards the read loop looks for it itself.
 */
#include "engine/disk/sshclient.h"

#include "base/strings.h"
#include "library/http.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <libssh/libssh.h>

namespace vfs::engine {

// Frees the key when its last holder goes. Share it through shared_ptr, as parseKey does: copying
// the struct itself would free the same key twice.
struct SshKey {
  ssh_key key = nullptr;
  ~SshKey() {
    if (key) ssh_key_free(key);
  }
};

namespace {

// libssh expands "%d", "%u", … in file paths it is given; a literal "%" is written "%%".
std::string escapePercent(const std::string& path) {
  std::string out;
  for (char c : path) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// An empty passphrase is handed to libssh as null, meaning none was given, and it also picks which
// of the two error texts the user sees.
Result<std::shared_ptr<SshKey>> parseKey(const std::string& pem, const std::string& passphrase) {
  auto k = std::make_shared<SshKey>();
  int rc = ssh_pki_import_privkey_base64(
      pem.c_str(), passphrase.empty() ? nullptr : passphrase.c_str(), nullptr, nullptr, &k->key);
  if (rc != SSH_OK || !k->key)
    return err(passphrase.empty()
                   ? "not a private key this client can read, or it needs a passphrase"
                   : "not a private key this client can read, or the passphrase is wrong");
  return k;
}

std::string currentUser() {
  // The account database comes first and USER is the fallback, for a user id with no entry there;
  // with neither, the name is empty.
  if (passwd* pw = ::getpwuid(::geteuid())) return pw->pw_name;
  if (const char* u = std::getenv("USER")) return u;
  return "";
}

// True when SSH_AUTH_SOCK names a unix socket that accepts a connection.
bool agentAnswers() {
  const char* sock = std::getenv("SSH_AUTH_SOCK");
  if (!sock || !*sock) return false;
  sockaddr_un addr{};
  // The path must fit together with its terminating zero, because the strcpy below checks no
  // bounds.
  if (std::strlen(sock) >= sizeof addr.sun_path) return false;
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, sock);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// A TCP connection to host:port, given up after the time-out or when the context ends.
Result<int> dial(const Context& ctx, const std::string& host, int port, int timeoutSeconds) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res);
  if (rc != 0) return err("ssh: lookup " + host + ": " + ::gai_strerror(rc));
  // One deadline covers all addresses together, and it starts after the name lookup, so lookup
  // time isn't counted.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  std::string lastError = "no address";
  for (addrinfo* ai = res; ai; ai = ai->ai_next) {
    int fd =
        ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) {
      lastError = std::strerror(errno);
      continue;
    }
    int c = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
    // On a non-blocking socket EINPROGRESS means the connect is still under way; any other error
    // rules out just this address.
    if (c != 0 && errno != EINPROGRESS) {
      lastError = std::strerror(errno);
      ::close(fd);
      continue;
    }
    bool timedOut = false;
    // c stays non-zero until the socket turns writable with no pending error. Leaving the loop by
    // break therefore means failure for this address.
    while (c != 0) {
      if (ctx.cancelled()) {
        ::close(fd);
        ::freeaddrinfo(res);
        return cancelledError();
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        timedOut = true;
        break;
      }
      pollfd p{fd, POLLOUT, 0};
      // Waiting in slices of 100 ms lets the loop notice a cancel or the deadline soon; a slice
      // that ends empty or interrupted just goes round again.
      if (::poll(&p, 1, 100) <= 0) continue;
      int soErr = 0;
      socklen_t len = sizeof soErr;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
      if (soErr != 0) {
        lastError = std::strerror(soErr);
        break;
      }
      c = 0;
    }
    if (c == 0) {
      ::freeaddrinfo(res);
      // Non-blocking mode served only the timed connect; the caller gets a blocking socket.
      int flags = ::fcntl(fd, F_GETFL);
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      return fd;
    }
    ::close(fd);
    // The deadline is shared, so once it has passed there is no time left for the remaining
    // addresses.
    if (timedOut) {
      lastError = "i/o timeout";
      break;
    }
  }
  ::freeaddrinfo(res);
  std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return err("ssh: dial tcp " + shown + ":" + std::to_string(port) + ": " + lastError);
}

// Shuts the socket down from a cancel callback while libssh blocks on it; the flag is cleared
// before the session (which owns the socket) goes away.
struct Interrupter {
  // Held during both the shutdown and the clearing, so once disarm returns no callback can touch a
  // descriptor number that may since have been closed and reused.
  std::mutex mu;
  int fd = -1;
  void interrupt() {
    std::lock_guard<std::mutex> lk(mu);
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }
  void disarm() {
    std::lock_guard<std::mutex> lk(mu);
    fd = -1;
  }
};

struct Session {
  ssh_session s = ssh_new();
  ssh_channel ch = nullptr;
  int fd = -1;  // ours until libssh takes it over in ssh_connect
  ~Session() {
    // The channel belongs to the session, so it has to be released first.
    if (ch) {
      ssh_channel_close(ch);
      ssh_channel_free(ch);
    }
    if (s) {
      // Asked before ssh_disconnect, after which the session no longer reports the descriptor.
      bool owned = ssh_get_fd(s) == fd && fd >= 0;
      ssh_disconnect(s);
      ssh_free(s);
      if (owned) fd = -1;
    }
    if (fd >= 0) ::close(fd);
  }
  std::string error() const { return ssh_get_error(s); }
};

// Needs a connected session. Only an exact match passes: an unknown host is refused and never
// added to the file, and a host known by a different type of key is refused like a changed one.
Status verifyHostKey(Session& ss, const SshSettings& st) {
  switch (ssh_session_is_known_server(ss.s)) {
    case SSH_KNOWN_HOSTS_OK:
      return Status::success();
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
      return err("ssh: the host key of " + st.address() + " doesn't match the one in " +
                 st.knownHosts + " (it may have been replaced, or someone is in between)");
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND:
      return err("ssh: the host key of " + st.address() + " isn't in " + st.knownHosts +
                 "; connect once with ssh to check and add it");
    default:
      return err("ssh: checking the host key: " + ss.error());
  }
}

// Gives the password as the answer to every prompt. A server may ask in several rounds, some
// without prompts; after 8 the result is still SSH_AUTH_INFO, which the caller counts as a
// refusal.
int kbdintWithPassword(ssh_session s, const std::string& pass) {
  int rc = ssh_userauth_kbdint(s, nullptr, nullptr);
  for (int round = 0; rc == SSH_AUTH_INFO && round < 8; round++) {
    int n = ssh_userauth_kbdint_getnprompts(s);
    for (int i = 0; i < n; i++)
      ssh_userauth_kbdint_setanswer(s, static_cast<unsigned>(i), pass.c_str());
    rc = ssh_userauth_kbdint(s, nullptr, nullptr);
  }
  return rc;
}

Status authenticate(Session& ss, const SshSettings& st) {
  std::vector<std::string> tried;
  // Besides letting in users who need no credentials, this request makes the server name the
  // methods it accepts, which ssh_userauth_list reads next.
  if (ssh_userauth_none(ss.s, nullptr) == SSH_AUTH_SUCCESS) return Status::success();
  int methods = ssh_userauth_list(ss.s, nullptr);
  if (!st.keys.empty()) {
    tried.push_back("publickey");
    for (const auto& k : st.keys)
      if (ssh_userauth_publickey(ss.s, nullptr, k->key) == SSH_AUTH_SUCCESS)
        return Status::success();
  }
  if (st.agent) {
    tried.push_back("agent");
    if (ssh_userauth_agent(ss.s, nullptr) == SSH_AUTH_SUCCESS) return Status::success();
  }
  // The same password serves both methods, since some servers take passwords only through
  // keyboard-interactive.
  if (!st.password.empty()) {
    if (methods & SSH_AUTH_METHOD_PASSWORD) {
      tried.push_back("password");
      if (ssh_userauth_password(ss.s, nullptr, st.password.c_str()) == SSH_AUTH_SUCCESS)
        return Status::success();
    }
    if (methods & SSH_AUTH_METHOD_INTERACTIVE) {
      tried.push_back("keyboard-interactive");
      if (kbdintWithPassword(ss.s, st.password) == SSH_AUTH_SUCCESS) return Status::success();
    }
  }
  std::string list;
  for (const auto& t : tried) list += (list.empty() ? "" : ", ") + t;
  return err(
      "ssh: " + st.user + "@" + st.address() + " refused the login (tried " +
      (list.empty() ? std::string("nothing: the connection has no key, password or agent") : list) +
      ")");
}

// Called by both public entry points, because key parsing in sshConfig needs libssh before any
// session exists.
void initLibssh() {
  static std::once_flag once;
  std::call_once(once, [] { ssh_init(); });
}

}  // namespace

std::string SshSettings::address() const {
  // Brackets keep the colons of an IPv6 address apart from the port: "::1" with port 22 gives
  // "[::1]:22".
  std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return h + ":" + std::to_string(port);
}

Result<SshSettings> sshConfig(const SshTarget& t) {
  initLibssh();
  SshSettings st;
  st.host = trim(t.host);
  if (st.host.empty()) return err("the connection has no host");
  // The lookup in dial wants a bare address, so "[::1]" becomes "::1"; address() puts the brackets
  // back for messages.
  if (st.host.size() > 2 && st.host.front() == '[' && st.host.back() == ']')
    st.host = st.host.substr(1, st.host.size() - 2);
  st.user = t.user.empty() ? currentUser() : t.user;
  // An empty port keeps the default from SshSettings.
  if (!t.port.empty()) {
    char* end = nullptr;
    long p = std::strtol(t.port.c_str(), &end, 10);
    // "22x" fails because parsing stops at the x, "70000" by range; a number too big for long is
    // clamped by strtol and fails the range check too.
    if (*end != '\0' || p <= 0 || p > 65535)
      return err("the connection's port \"" + t.port + "\" isn't a port number");
    st.port = static_cast<int>(p);
  }
  st.password = t.password;
  if (!t.keyPem.empty()) {
    std::string pem;
    // Turns a backslash followed by n into a real line break, so a key stored on a single line
    // parses; other backslashes stay as they are.
    for (size_t i = 0; i < t.keyPem.size(); i++) {
      if (t.keyPem[i] == '\\' && i + 1 < t.keyPem.size() && t.keyPem[i + 1] == 'n') {
        pem += '\n';
        i++;
      } else {
        pem += t.keyPem[i];
      }
    }
    auto k = parseKey(pem, t.keyPass);
    if (!k) return k.error().wrap("key_pem");
    st.keys.push_back(*k);
  }
  // Adds to the inline key rather than replacing it: both use the same passphrase, and the inline
  // one is tried first at login.
  if (!t.keyFile.empty()) {
    std::string path = expandHome(t.keyFile);
    std::ifstream f(path, std::ios::binary);
    if (!f) return err("key file: open " + path + ": " + std::strerror(errno));
    std::stringstream buf;
    buf << f.rdbuf();
    auto k = parseKey(buf.str(), t.keyPass);
    if (!k) return k.error().wrap("key file");
    st.keys.push_back(*k);
  }
  // An agent that doesn't answer is dropped here, so a refused login won't list it as tried.
  st.agent = t.useAgent && agentAnswers();
  st.knownHosts =
      t.knownHostsFile.empty() ? expandHome("~/.ssh/known_hosts") : expandHome(t.knownHostsFile);
  // Opened only to prove it can be read; otherwise a missing file would surface later as an
  // unknown host key.
  int fd = ::open(st.knownHosts.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return err("known hosts: open " + st.knownHosts + ": " + std::strerror(errno));
  ::close(fd);
  return st;
}

Result<std::string> runSSH(const Context& ctx, const SshSettings& st, const std::string& script) {
  initLibssh();
  // Declared before the hook and the interrupter, so it is destroyed after them and the socket
  // outlives both.
  Session ss;
  if (!ss.s) return err("ssh: out of memory");
  auto fd = dial(ctx, st.host, st.port, st.connectTimeoutSeconds);
  if (!fd) return fd.error();
  ss.fd = *fd;

  auto intr = std::make_shared<Interrupter>();
  intr->fd = ss.fd;
  CancelHook hook(ctx, [intr] { intr->interrupt(); });

  // libssh reads this option through a pointer to long, so the int setting can't be passed
  // directly.
  long timeout = st.connectTimeoutSeconds;
  int no = 0;
  std::string knownHosts = escapePercent(st.knownHosts);
  // Keeps ssh config files from changing the options set here.
  ssh_options_set(ss.s, SSH_OPTIONS_PROCESS_CONFIG, &no);
  ssh_options_set(ss.s, SSH_OPTIONS_HOST, st.host.c_str());
  ssh_options_set(ss.s, SSH_OPTIONS_PORT, &st.port);
  ssh_options_set(ss.s, SSH_OPTIONS_USER, st.user.c_str());
  ssh_options_set(ss.s, SSH_OPTIONS_KNOWNHOSTS, knownHosts.c_str());
  // Leaves st.knownHosts as the only list that can vouch for a host.
  ssh_options_set(ss.s, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");
  ssh_options_set(ss.s, SSH_OPTIONS_TIMEOUT, &timeout);
  // Makes libssh use the socket already dialled; the host name is still needed to find the
  // known-hosts entry.
  ssh_options_set(ss.s, SSH_OPTIONS_FD, &ss.fd);

  // After a cancel libssh only sees a broken socket, so the context is asked first and its error
  // replaces the misleading one.
  auto failed = [&](const std::string& what) -> Error {
    intr->disarm();
    if (ctx.cancelled()) return cancelledError();
    return err("ssh: " + what + ss.error());
  };
  if (ssh_connect(ss.s) != SSH_OK) return failed("");
  if (auto ok = verifyHostKey(ss, st); !ok) {
    intr->disarm();
    return ok.error();
  }
  if (auto ok = authenticate(ss, st); !ok) {
    intr->disarm();
    if (ctx.cancelled()) return cancelledError();
    return ok.error();
  }
  ss.ch = ssh_channel_new(ss.s);
  if (!ss.ch || ssh_channel_open_session(ss.ch) != SSH_OK) return failed("");
  // The shell reads the script from standard input, so it needs no quoting and isn't bound by
  // command-line length.
  if (ssh_channel_request_exec(ss.ch, "/bin/sh -s") != SSH_OK) return failed("");
  // A write may take only part of the data, so the rest is sent from the new offset.
  for (size_t off = 0; off < script.size();) {
    int w =
        ssh_channel_write(ss.ch, script.data() + off, static_cast<uint32_t>(script.size() - off));
    if (w <= 0) return failed("");
    off += static_cast<size_t>(w);
  }
  // Without end of input the remote shell would keep waiting for more script.
  ssh_channel_send_eof(ss.ch);
  // From here on the command runs: a cancel sends it KILL, so the socket must stay up.
  intr->disarm();

  std::string out, errOut;
  char buf[16384];
  for (;;) {
    if (ctx.cancelled()) {
      ssh_channel_request_send_signal(ss.ch, "KILL");
      return cancelledError();
    }
    // The 100 ms limit bounds how long a cancel goes unnoticed while the command is silent.
    int n = ssh_channel_read_timeout(ss.ch, buf, sizeof buf, 0, 100);
    if (n == SSH_ERROR) return err("ssh: " + ss.error());
    // Checked before appending, so out never exceeds the limit, while output of exactly that size
    // is accepted.
    if (n > 0 && out.size() + static_cast<size_t>(n) > kMaxScriptOutput) {
      ssh_channel_request_send_signal(ss.ch, "KILL");
      return err(std::string("ssh: ") + library::kAnswerTooLarge);
    }
    if (n > 0) out.append(buf, static_cast<size_t>(n));
    int e;
    // Error output is read even once errOut is full and then thrown away; left unread, it would
    // fill the channel's window and stall the command.
    while ((e = ssh_channel_read_nonblocking(ss.ch, buf, sizeof buf, 1)) > 0)
      if (errOut.size() < kMaxScriptErrors)
        errOut.append(buf, std::min(static_cast<size_t>(e), kMaxScriptErrors - errOut.size()));
    if (e == SSH_ERROR) return err("ssh: " + ss.error());
    // Zero bytes can also mean the wait ran out, so the loop ends only when the channel is
    // finished as well.
    if (n == 0 && (ssh_channel_is_eof(ss.ch) || ssh_channel_is_closed(ss.ch))) break;
  }
  int status = ssh_channel_get_exit_status(ss.ch);
  // A non-zero status counts as failure only without output: exit status 1 after printing "x"
  // still returns "x", and the error text is dropped.
  if (status != 0 && out.empty()) {
    std::string why = status < 0 ? std::string("the command ended without an exit status")
                                 : "exit status " + std::to_string(status);
    return err("ssh: " + why + ": " + trim(errOut));
  }
  return out;
}

}  // namespace vfs::engine
