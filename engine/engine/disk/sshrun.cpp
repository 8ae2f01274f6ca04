#include "engine/disk/sshrun.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "base/strings.h"
#include "engine/connections/resolve.h"
#include "engine/disk/sshclient.h"
#include "engine/providers/siblingtool.h"
#include "library/http.h"
#include "paths/paths.h"
#include "rcfg/storage.h"
#include "store/secrets.h"

extern char** environ;

namespace vfs::engine {

const char* const kNeedSftp = "disk tools need this computer or an SFTP connection";

namespace {

// Kills a process group from a cancel callback, until the runner has stopped watching it.
struct GroupKiller {
  std::mutex mu;
  pid_t pgid = 0;
  void kill() {
    std::lock_guard<std::mutex> lk(mu);
    if (pgid > 0) ::killpg(pgid, SIGKILL);
  }
  void disarm() {
    std::lock_guard<std::mutex> lk(mu);
    pgid = 0;
  }
};

struct ProcessResult {
  int status = 0;  // as waitpid gives it
  std::string out, err;
};

std::string describeStatus(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    std::string name = ::strsignal(WTERMSIG(status));
    if (!name.empty())
      name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return "signal: " + name;
  }
  return "unknown status";
}

// Runs /bin/sh with args in a process group of its own, feeding input on stdin. A cancel kills
// the whole group (the shell and everything it started) and answers the cancellation.
Result<ProcessResult> runShell(const Context& ctx, const std::vector<std::string>& args,
                               const std::string& input) {
  if (ctx.cancelled()) return cancelledError();
  int in[2], out[2], errp[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return err(std::string("pipe: ") + std::strerror(errno));
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]), ::close(in[1]);
    return err(std::string("pipe: ") + std::strerror(errno));
  }
  if (::pipe2(errp, O_CLOEXEC) != 0) {
    for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
    return err(std::string("pipe: ") + std::strerror(errno));
  }
  pid_t pid = 0;
  int rc = spawnInGroup(pid, "/bin/sh", args, in[0], out[1], errp[1]);
  ::close(in[0]);
  ::close(out[1]);
  ::close(errp[1]);
  if (rc != 0) {
    for (int fd : {in[1], out[0], errp[0]}) ::close(fd);
    return err(std::string("start /bin/sh: ") + std::strerror(rc));
  }

  auto killer = std::make_shared<GroupKiller>();
  killer->pgid = pid;
  CancelHook hook(ctx, [killer] { killer->kill(); });

  ProcessResult r;
  ::fcntl(in[1], F_SETFL, O_NONBLOCK);
  bool inOpen = true, outOpen = true, errOpen = true, tooLarge = false;
  size_t off = 0;
  if (input.empty()) {
    ::close(in[1]);
    inOpen = false;
  }
  while ((outOpen || errOpen) && !ctx.cancelled()) {
    pollfd fds[3];
    int n = 0;
    if (outOpen) fds[n++] = {out[0], POLLIN, 0};
    if (errOpen) fds[n++] = {errp[0], POLLIN, 0};
    if (inOpen) fds[n++] = {in[1], POLLOUT, 0};
    if (::poll(fds, static_cast<nfds_t>(n), 100) <= 0) continue;
    for (int i = 0; i < n; i++) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in[1]) {
        ssize_t w = ::write(in[1], input.data() + off, input.size() - off);
        if (w > 0) off += static_cast<size_t>(w);
        if ((w < 0 && errno != EAGAIN && errno != EINTR) || off == input.size()) {
          ::close(in[1]);
          inOpen = false;
        }
        continue;
      }
      char buf[65536];
      ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (got <= 0) {
        (fds[i].fd == out[0] ? outOpen : errOpen) = false;
        continue;
      }
      if (fds[i].fd == out[0]) {
        if (r.out.size() + static_cast<size_t>(got) > kMaxScriptOutput) {
          tooLarge = true;
          break;
        }
        r.out.append(buf, static_cast<size_t>(got));
      } else if (r.err.size() < kMaxScriptErrors) {
        r.err.append(buf, std::min(static_cast<size_t>(got), kMaxScriptErrors - r.err.size()));
      }
    }
    if (tooLarge) break;
  }
  bool cancelled = ctx.cancelled();
  if (cancelled || tooLarge) killer->kill();
  if (inOpen) ::close(in[1]);
  ::close(out[0]);
  ::close(errp[0]);
  while (::waitpid(pid, &r.status, 0) < 0 && errno == EINTR) {}
  // Whatever the shell left behind in its group goes with it.
  killer->kill();
  killer->disarm();
  if (cancelled) return cancelledError();
  if (tooLarge) return err(library::kAnswerTooLarge);
  return r;
}

// The shared rule of both shell runners: output wins over a failed exit.
Result<std::string> outputOrError(const ProcessResult& r, const std::string& prefix) {
  bool failed = !(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0);
  if (failed && r.out.empty()) return err(prefix + describeStatus(r.status) + ": " + trim(r.err));
  return r.out;
}

// Put in front of every script that runs on another host: a watchdog that notices the connection
// is gone (standard error can no longer be written) and then kills the whole session, so a
// cancelled run leaves nothing (no `du` or `xargs`) behind, however the connection was cut.
// It writes only blank lines to standard error and stops with the script (or when the script's
// shell is gone).
const char* const kRemoteGuard =
    "( trap '' PIPE; while sleep 1 </dev/null 2>/dev/null && kill -0 $$ 2>/dev/null; do"
    " printf '\\n' >&2 || kill -s KILL 0; done )"
    " </dev/null >/dev/null &\n"
    "vfs_guard=$!\n"
    "trap 'kill $vfs_guard 2>/dev/null' EXIT\n";

std::string guarded(const std::string& script) { return kRemoteGuard + script; }

// Base64 without padding, URL alphabet (also accepting the standard one).
bool base64urlDecode(const std::string& in, std::string& out) {
  auto val = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-' || c == '+') return 62;
    if (c == '_' || c == '/') return 63;
    return -1;
  };
  out.clear();
  uint32_t acc = 0;
  int bits = 0;
  for (char c : in) {
    if (c == '=') break;
    int v = val(c);
    if (v < 0) return false;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xff);
    }
  }
  return bits < 6;  // a lone trailing character isn't base64
}

// The storage library's fixed key for obscured values (reversible by design, not a secret).
const unsigned char kObscureKey[32] = {
    0x9c, 0x93, 0x5b, 0x48, 0x73, 0x0a, 0x55, 0x4d, 0x6b, 0xfd, 0x7c, 0x63, 0xc8, 0x86, 0xa9, 0x2b,
    0xd3, 0x90, 0x19, 0x8e, 0xb8, 0x12, 0x8a, 0xfb, 0xf4, 0xde, 0x16, 0x2b, 0x8b, 0x95, 0xf6, 0x38,
};

bool unobscure(const std::string& value, std::string& plain) {
  std::string raw;
  if (!base64urlDecode(value, raw) || raw.size() < 16) return false;
  EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
  if (!c) return false;
  plain.assign(raw.size() - 16, '\0');
  int len = 0;
  bool ok = EVP_DecryptInit_ex(c, EVP_aes_256_ctr(), nullptr, kObscureKey,
                               reinterpret_cast<const unsigned char*>(raw.data())) == 1 &&
            EVP_DecryptUpdate(c, reinterpret_cast<unsigned char*>(plain.data()), &len,
                              reinterpret_cast<const unsigned char*>(raw.data() + 16),
                              static_cast<int>(raw.size() - 16)) == 1;
  EVP_CIPHER_CTX_free(c);
  return ok;
}

}  // namespace

std::string reveal(const std::string& value) {
  if (value.empty()) return value;
  std::string plain;
  if (!unobscure(value, plain)) return value;
  return plain;
}

std::string shellQuote(const std::string& word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string systemSSH(const SshTarget& t) {
  // ssh reads "%" tokens in file options ("%%" is a literal one), and splits an option's
  // value at blanks unless it stands in double quotes.
  auto fileWord = [](const std::string& path) {
    std::string out;
    for (char c : path) {
      if (c == '%')
        out += "%%";
      else
        out += c;
    }
    return out;
  };
  auto optionValue = [&](const std::string& path) {
    std::string v = fileWord(path);
    if (v.find_first_of(" \t\"\\'") == std::string::npos) return v;
    std::string q = "\"";
    for (char c : v) {
      if (c == '"' || c == '\\') q += '\\';
      q += c;
    }
    return q + "\"";
  };
  std::vector<std::string> words = {"ssh", "-o", "BatchMode=yes", "-o", "ConnectTimeout=20"};
  if (!t.port.empty()) words.insert(words.end(), {"-p", t.port});
  if (!t.keyFile.empty()) words.insert(words.end(), {"-i", fileWord(expandHome(t.keyFile))});
  if (!t.knownHostsFile.empty())
    words.insert(words.end(),
                 {"-o", "UserKnownHostsFile=" + optionValue(expandHome(t.knownHostsFile))});
  words.push_back("--");
  words.push_back(t.user.empty() ? t.host : t.user + "@" + t.host);
  std::string line;
  for (const auto& w : words) line += (line.empty() ? "" : " ") + shellQuote(w);
  return line;
}

Result<std::string> runLocal(const Context& ctx, const std::string& script) {
  auto r = runShell(ctx, {"-s"}, script);
  if (!r) return r.error();
  return outputOrError(*r, "");
}

Result<std::string> runExternal(const Context& ctx, const std::string& command,
                                const std::string& script) {
  auto r = runShell(ctx, {"-c", command + " 'sh -s'"}, script);
  if (!r) return r.error();
  return outputOrError(*r, "ssh: ");
}

ScriptRunner runnerFor(const SshTarget& t) {
  if (!t.sshCommand.empty()) {
    std::string cmd = t.sshCommand;
    return [cmd](const Context& ctx, const std::string& script) {
      return runExternal(ctx, cmd, guarded(script));
    };
  }
  if (t.password.empty() && t.keyPem.empty()) {
    std::string cmd = systemSSH(t);
    return [cmd](const Context& ctx, const std::string& script) {
      return runExternal(ctx, cmd, guarded(script));
    };
  }
  return [t](const Context& ctx, const std::string& script) -> Result<std::string> {
    auto st = sshConfig(t);
    if (!st) return st.error();
    return runSSH(ctx, *st, guarded(script));
  };
}

Result<SshTarget> sshTargetFromSection(const std::map<std::string, std::string>& values) {
  auto get = [&](const char* key) {
    auto it = values.find(key);
    return it == values.end() ? std::string() : trim(it->second);
  };
  if (get("type") != "sftp") return err(kNeedSftp);
  SshTarget t;
  t.host = get("host");
  t.port = get("port");
  t.user = get("user");
  t.password = reveal(get("pass"));
  t.keyFile = get("key_file");
  t.keyPem = get("key_pem");
  t.keyPass = reveal(get("key_file_pass"));
  t.knownHostsFile = get("known_hosts_file");
  t.sshCommand = get("ssh");
  return t;
}

Result<SshTarget> sshTargetFromSaved(const store::Connection& c) {
  std::map<std::string, std::string> values = c.options;
  if (!values.count("type")) values["type"] = c.backend;
  auto t = sshTargetFromSection(values);
  if (!t) return t;
  // Secrets come from the keyring in clear; the section would carry them obscured.
  for (const char* key : {"pass", "key_pem", "key_file_pass"}) {
    bool listed = false;
    if (c.secrets)
      for (const auto& k : *c.secrets) listed = listed || k == key;
    if (!listed) continue;
    auto v = store::secret(c.id, key);
    if (!v) {
      if (v.error().message == "secret not found") continue;
      return v.error();
    }
    std::string value = trim(*v);
    if (value.empty()) continue;
    if (std::strcmp(key, "pass") == 0)
      t->password = value;
    else if (std::strcmp(key, "key_pem") == 0)
      t->keyPem = value;
    else
      t->keyPass = value;
  }
  return t;
}

Result<SshTarget> sshTargetFromRemote(const std::string& name) {
  if (name.empty()) return err("empty rclone remote name");
  std::map<std::string, std::string> values;
  for (const auto& key : rcfg::sectionKeys(name))
    if (auto v = rcfg::getValue(name, key)) values[key] = *v;
  return sshTargetFromSection(values);
}

Result<ScriptRunner> shellRunner(const Context& ctx, const std::string& connection) {
  if (connection == "local") return ScriptRunner(runLocal);
  auto sec = section(ctx, connection);
  if (!sec) return sec.error();
  Result<SshTarget> t = err(kNeedSftp);
  if (store::Connection probe{.id = connection}; *sec == probe.sectionName()) {
    // A saved connection: its options, and its secrets in clear straight from the keyring.
    auto c = store::getConnection(connection);
    if (!c) return c.error();
    t = sshTargetFromSaved(*c);
  } else {
    // A remote of rclone.conf or a sibling application's section, as the library sees it.
    t = sshTargetFromRemote(*sec);
  }
  if (!t) return t.error();
  return runnerFor(*t);
}

}  // namespace vfs::engine
