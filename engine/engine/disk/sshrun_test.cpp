// Script runners over SSH against a real OpenSSH server on 127.0.0.1 (engine/testsupport/sshd.h),
// with the system `ssh` (key file) and the built-in client (password, inline key).
#include "engine/disk/sshrun.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "engine/disk/disk.h"
#include "engine/disk/sshclient.h"
#include "rcfg/storage.h"
#include "store/connections.h"
#include "testsupport/run.h"
#include "testsupport/serve.h"
#include "testsupport/sshd.h"

namespace vfs::engine {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::Sshd;
using test::TempDir;

TEST(SystemSSH, EveryWordQuotedAndOnlyWhatIsSet) {
  ScopedEnv home("HOME", "/home/me");
  SshTarget t;
  t.host = "example.org";
  EXPECT_EQ(systemSSH(t), "'ssh' '-o' 'BatchMode=yes' '-o' 'ConnectTimeout=20' '--' 'example.org'");
  t.user = "o'brien";
  t.port = "2222";
  t.keyFile = "~/.ssh/id 1";
  t.knownHostsFile = "~/my keys/known_hosts%";
  EXPECT_EQ(
      systemSSH(t),
      "'ssh' '-o' 'BatchMode=yes' '-o' 'ConnectTimeout=20' '-p' '2222' '-i' '/home/me/.ssh/id 1' "
      "'-o' 'UserKnownHostsFile=\"/home/me/my keys/known_hosts%%\"' '--' "
      "'o'\\''brien@example.org'");
  t.host = "-oProxyCommand=evil";
  EXPECT_NE(systemSSH(t).find("'--' 'o'\\''brien@-oProxyCommand=evil'"), std::string::npos);
}

TEST(ExpandHome, OnlyALeadingTildeSlash) {
  ScopedEnv home("HOME", "/home/me");
  EXPECT_EQ(expandHome("~/k"), "/home/me/k");
  EXPECT_EQ(expandHome("~bob/k"), "~bob/k");
  EXPECT_EQ(expandHome("/a/~/k"), "/a/~/k");
  ScopedEnv none("HOME", "");
  EXPECT_EQ(expandHome("~/k"), "~/k");
}

std::string rcloneObscure(const std::string& clear) {
  std::string cmd = "rclone obscure '" + clear + "' --config /dev/null 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return "";
  char buf[512];
  std::string out;
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  ::pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(Reveal, ReadsTheLibrarysObscuredFormAndKeepsPlainText) {
  std::string obscured = rcloneObscure("test value w1th spaces");
  ASSERT_FALSE(obscured.empty()) << "rclone obscure didn't run";
  EXPECT_EQ(reveal(obscured), "test value w1th spaces");
  EXPECT_EQ(reveal(""), "");
  EXPECT_EQ(reveal("plain!pw"), "plain!pw");
  EXPECT_EQ(reveal("short"), "short");
}

TEST(SshTarget, SectionValuesAndSavedConnectionsPickTheirRunner) {
  EXPECT_EQ(sshTargetFromSection({{"type", "webdav"}, {"url", "http://x"}}).error().message,
            kNeedSftp);
  auto fromConf = sshTargetFromSection({{"type", " sftp "},
                                        {"host", " h "},
                                        {"pass", rcloneObscure("pw one")},
                                        {"key_file_pass", rcloneObscure("kp")},
                                        {"port", "2200"}});
  ASSERT_TRUE(fromConf.ok());
  EXPECT_EQ(fromConf->host, "h");
  EXPECT_EQ(fromConf->password, "pw one");
  EXPECT_EQ(fromConf->keyPass, "kp");

  TempDir root;
  ScopedEnv r("VANTRELFS_ROOT", root.path());
  ScopedEnv k("VANTRELFS_NO_KEYCHAIN", "1");
  store::Connection c;
  c.name = "box";
  c.backend = "sftp";
  c.options = {{"host", "127.0.0.1"}, {"user", "me"}, {"key_file", "~/.ssh/id"}};
  auto keyOnly = store::saveConnection(c, {});
  ASSERT_TRUE(keyOnly.ok());
  auto t = sshTargetFromSaved(*keyOnly);
  ASSERT_TRUE(t.ok());
  EXPECT_TRUE(t->password.empty());
  // The keyring holds secrets in clear: a password that looks obscured stays as typed.
  std::string looksObscured = rcloneObscure("x");
  auto withPass = store::saveConnection(c, {{"pass", looksObscured}, {"key_file_pass", "phrase"}});
  ASSERT_TRUE(withPass.ok());
  t = sshTargetFromSaved(*withPass);
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t->password, looksObscured);
  EXPECT_EQ(t->keyPass, "phrase");
}

TEST(SshConfig, FailuresNameWhatIsWrong) {
  TempDir d;
  std::ofstream(d.path() + "/kh") << "";
  std::ofstream(d.path() + "/notakey") << "hello\n";
  struct Case {
    SshTarget t;
    std::string message;
  } cases[] = {
      {{.host = ""}, "the connection has no host"},
      {{.host = "h",
        .keyPem = "-----BEGIN OPENSSH PRIVATE KEY-----\\nAAAA\\n-----END OPENSSH PRIVATE KEY-----"},
       "key_pem: "},
      {{.host = "h", .keyFile = d.path() + "/missing"},
       "key file: open " + d.path() + "/missing: "},
      {{.host = "h", .keyFile = d.path() + "/notakey"}, "key file: "},
      {{.host = "h", .knownHostsFile = d.path() + "/nokh"},
       "known hosts: open " + d.path() + "/nokh: "},
      {{.host = "h", .port = "22x", .knownHostsFile = d.path() + "/kh"},
       "the connection's port \"22x\" isn't a port number"},
  };
  for (const auto& c : cases) {
    auto s = sshConfig(c.t);
    ASSERT_FALSE(s.ok()) << c.message;
    EXPECT_EQ(s.error().message.rfind(c.message, 0), 0u) << s.error().message;
  }
  auto v6 = sshConfig({.host = "::1", .knownHostsFile = d.path() + "/kh"});
  ASSERT_TRUE(v6.ok()) << v6.error().message;
  EXPECT_EQ(v6->address(), "[::1]:22");
}

// ---- against a real server ----

class OverSSH : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = Sshd::skipReason(); !why.empty()) GTEST_SKIP() << why;
    m_sshd = std::make_unique<Sshd>(m_opts);
    ASSERT_EQ(m_sshd->error(), "");
    m_env.push_back(std::make_unique<ScopedEnv>("VANTRELFS_ROOT", m_root.path()));
    m_env.push_back(std::make_unique<ScopedEnv>("VANTRELFS_NO_KEYCHAIN", "1"));
    m_env.push_back(std::make_unique<ScopedEnv>("SSH_AUTH_SOCK", ""));
  }

  // Saves an SFTP connection to the test server; the secrets go to the keyring.
  std::string save(std::map<std::string, std::string> options,
                   const std::map<std::string, std::string>& secrets) {
    store::Connection c;
    c.name = "ssh test";
    c.backend = "sftp";
    c.options = {{"host", "127.0.0.1"},
                 {"port", std::to_string(m_sshd->port())},
                 {"user", Sshd::user()},
                 {"known_hosts_file", m_sshd->knownHosts()}};
    for (auto& [k, v] : options) c.options[k] = v;
    for (auto it = c.options.begin(); it != c.options.end();)
      it = it->second.empty() ? c.options.erase(it) : ++it;
    auto saved = store::saveConnection(c, secrets);
    EXPECT_TRUE(saved.ok()) << saved.error().message;
    return saved ? saved->id : "";
  }
  Result<std::string> run(const std::string& id, const std::string& script) {
    auto r = shellRunner(Context(), id);
    if (!r) return r.error();
    return (*r)(Context(), script);
  }

  Sshd::Options m_opts;
  std::unique_ptr<Sshd> m_sshd;
  TempDir m_root;
  std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

TEST_F(OverSSH, KeyPasswordAndInlineKeyLoginsRunTheScript) {
  std::string oneLinePem = m_sshd->keyPem();
  for (size_t at; (at = oneLinePem.find('\n')) != std::string::npos;)
    oneLinePem.replace(at, 1, "\\n");
  struct Case {
    const char* name;
    std::string id;
  } cases[] = {
      {"key file, system ssh", save({{"key_file", m_sshd->keyFile()}}, {})},
      {"password, built-in client", save({}, {{"pass", m_sshd->password()}})},
      {"inline key with passphrase, built-in client",
       save({}, {{"key_pem", oneLinePem}, {"key_file_pass", Sshd::keyPass()}})},
  };
  for (const auto& c : cases) {
    auto out = run(c.id, "echo \"$(id -un) $HOME\"; echo partial; exit 4\n");
    ASSERT_TRUE(out.ok()) << c.name << ": " << out.error().message << "\n" << m_sshd->log();
    EXPECT_EQ(*out, std::string(Sshd::user()) + " " + m_sshd->home() + "\npartial\n") << c.name;
    auto silent = run(c.id, "echo oops >&2; exit 5\n");
    ASSERT_FALSE(silent.ok()) << c.name;
    EXPECT_EQ(silent.error().message, "ssh: exit status 5: oops") << c.name;
  }
  auto wrong = run(save({}, {{"pass", "not the password"}}), "echo hi\n");
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().message.rfind("ssh: ", 0), 0u);
  EXPECT_NE(wrong.error().message.find("password"), std::string::npos) << wrong.error().message;
}

TEST_F(OverSSH, TheBuiltInClientOffersTheAgentsKeys) {
  std::string sock = m_sshd->dir() + "/agent.sock";
  FILE* p = ::popen(("ssh-agent -s -a '" + sock + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[1024];
  std::string out;
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  ::pclose(p);
  size_t at = out.find("SSH_AGENT_PID=");
  ASSERT_NE(at, std::string::npos) << out;
  int agent = std::atoi(out.c_str() + at + 14);
  ASSERT_GT(agent, 0);
  ScopedEnv a("SSH_AUTH_SOCK", sock);
  int added = std::system(("ssh-add -q '" + m_sshd->keyFile() + "' 2>/dev/null").c_str());
  // Only the agent holds a key the server takes; the password is wrong.
  auto r = run(save({}, {{"pass", "not the password"}}), "id -un\n");
  ::kill(agent, SIGTERM);
  ASSERT_EQ(added, 0);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(*r, std::string(Sshd::user()) + "\n");
}

TEST_F(OverSSH, RcloneConfRemotesRunWithTheirObscuredPassword) {
  std::string conf = m_root.path() + "/rclone.conf";
  std::ofstream(conf) << "[box]\ntype = sftp\nhost = 127.0.0.1\nport = " << m_sshd->port()
                      << "\nuser = " << Sshd::user()
                      << "\npass = " << rcloneObscure(m_sshd->password())
                      << "\nknown_hosts_file = " << m_sshd->knownHosts()
                      << "\n\n[dav]\ntype = webdav\nurl = http://x/\n";
  rcfg::install(conf);
  auto out = run("rclone:box", "id -un\n");
  ASSERT_TRUE(out.ok()) << out.error().message;
  EXPECT_EQ(*out, std::string(Sshd::user()) + "\n");
  for (const char* other : {"rclone:dav", "rclone:missing"})
    EXPECT_EQ(run(other, "id\n").error().message, kNeedSftp);
  EXPECT_EQ(run("rclone:", "id\n").error().message, "empty rclone remote name");
}

TEST_F(OverSSH, UnknownHostKeysAreRefusedByBothClients) {
  std::string empty = m_sshd->dir() + "/empty known_hosts";
  std::ofstream(empty) << "";
  auto sys =
      run(save({{"key_file", m_sshd->keyFile()}, {"known_hosts_file", empty}}, {}), "echo hi\n");
  ASSERT_FALSE(sys.ok());
  EXPECT_EQ(sys.error().message, "ssh: exit status 255: Host key verification failed.");
  auto builtin =
      run(save({{"known_hosts_file", empty}}, {{"pass", m_sshd->password()}}), "echo hi\n");
  ASSERT_FALSE(builtin.ok());
  EXPECT_EQ(builtin.error().message,
            "ssh: the host key of 127.0.0.1:" + std::to_string(m_sshd->port()) + " isn't in " +
                empty + "; connect once with ssh to check and add it");
  // Without a file of its own the connection is checked against ~/.ssh/known_hosts.
  TempDir home;
  fs::create_directories(home.path() + "/.ssh");
  std::ofstream(home.path() + "/.ssh/known_hosts") << "";
  ScopedEnv h("HOME", home.path());
  auto fallback =
      run(save({{"known_hosts_file", ""}}, {{"pass", m_sshd->password()}}), "echo hi\n");
  ASSERT_FALSE(fallback.ok());
  EXPECT_NE(fallback.error().message.find("isn't in " + home.path() + "/.ssh/known_hosts"),
            std::string::npos)
      << fallback.error().message;
}

TEST_F(OverSSH, SweepAndTrashOnTheHost) {
  ASSERT_EQ(m_sshd->asUser("mkdir -p .cache/app && head -c 1048576 /dev/zero > .cache/app/blob && "
                           "mkdir -p Documents && echo keep > Documents/note"),
            0);
  std::string id = save({}, {{"pass", m_sshd->password()}});
  auto sw = runSweep(Context(), id);
  ASSERT_TRUE(sw.ok()) << sw.error().message;
  EXPECT_EQ(sw->os, "Linux");
  EXPECT_EQ(sw->home, m_sshd->home());
  ASSERT_EQ(sw->categories.size(), 1u);
  ASSERT_EQ(sw->categories[0].items.size(), 1u);
  const std::string item = m_sshd->home() + "/.cache/app";
  EXPECT_EQ(sw->categories[0].items[0].path, item);
  EXPECT_GE(sw->categories[0].items[0].bytes, 1 << 20);

  auto vols = volumes(Context(), id);
  ASSERT_TRUE(vols.ok()) << vols.error().message;
  ASSERT_FALSE(vols->empty());
  EXPECT_EQ((*vols)[0].name, "Root");

  const std::string outside = m_sshd->home() + "/Documents/note";
  auto refused = trashRemote(Context(), id, {outside});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, outside + " isn't something the sweep offers to clear");
  EXPECT_TRUE(fs::exists(outside));

  // Between the scan and the move the cache folder becomes a link to Documents, which holds an
  // "app" of its own: the host skips it, naming why, and moves nothing.
  const std::string fileId = sw->categories[0].items[0].fileId;
  EXPECT_FALSE(fileId.empty());
  ASSERT_EQ(m_sshd->asUser("mkdir Documents/app && mv .cache .cache-old && ln -s Documents .cache"),
            0);
  auto skipped = trashRemote(Context(), id, {item}, {fileId});
  ASSERT_FALSE(skipped.ok());
  EXPECT_EQ(skipped.error().message, "skipped " + item + ": a folder on its way is a link");
  EXPECT_TRUE(fs::exists(m_sshd->home() + "/Documents/app"));
  ASSERT_EQ(m_sshd->asUser("rm .cache && mv .cache-old .cache"), 0);

  auto moved = trashRemote(Context(), id, {item}, {fileId});
  ASSERT_TRUE(moved.ok()) << moved.error().message;
  const std::string trash = m_sshd->home() + "/.local/share/Trash";
  EXPECT_FALSE(fs::exists(item));
  EXPECT_TRUE(fs::exists(trash + "/files/app/blob"));
  std::ifstream info(trash + "/info/app.trashinfo");
  std::string l1, l2, l3;
  std::getline(info, l1), std::getline(info, l2), std::getline(info, l3);
  EXPECT_EQ(l1, "[Trash Info]");
  EXPECT_EQ(l2, "Path=" + item);
  EXPECT_EQ(l3.rfind("DeletionDate=20", 0), 0u) << l3;
  struct stat st {};
  ASSERT_EQ(::stat((trash + "/files/app").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::getpwnam(Sshd::user())->pw_uid);  // moved by the user, not by us
}

// A `du` that never finishes, reachable by the test user, found by its path on the command line.
class OverSSHSlowDu : public OverSSH {
 protected:
  void SetUp() override {
    if (std::string why = Sshd::skipReason(); !why.empty()) GTEST_SKIP() << why;
    fs::permissions(m_tools.path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
    m_bin = m_tools.path() + "/bin";
    fs::create_directories(m_bin);
    std::ofstream(m_bin + "/du") << "#!/bin/sh\nwhile :; do sleep 1; done\n";
    fs::permissions(m_bin + "/du",
                    fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    m_opts.pathPrefix = m_bin;
    OverSSH::SetUp();
    ASSERT_EQ(m_sshd->asUser("mkdir -p .cache/x && echo 1 > .cache/x/f"), 0);
  }
  bool duRunning() const { return !test::processesMatching(m_bin + "/du").empty(); }
  bool waitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit) const {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  test::SharedTempDir m_tools;  // the test user runs its du from here, whatever TMPDIR is
  std::string m_bin;
};

TEST_F(OverSSHSlowDu, CancelledSweepLeavesNoDuOnTheHost) {
  struct Case {
    const char* name;
    std::string id;
  } cases[] = {
      {"built-in client", save({}, {{"pass", m_sshd->password()}})},
      {"system ssh", save({{"key_file", m_sshd->keyFile()}}, {})},
  };
  for (const auto& c : cases) {
    Context ctx;
    Result<Sweep> result = err("not run");
    std::thread t([&] { result = runSweep(ctx, c.id); });
    bool started = waitFor([&] { return duRunning(); }, std::chrono::seconds(20));
    ctx.cancel();
    t.join();
    ASSERT_TRUE(started) << c.name << "\n" << m_sshd->log();
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_TRUE(result.error().cancelled) << c.name << ": " << result.error().message;
    EXPECT_TRUE(waitFor([&] { return !duRunning(); }, std::chrono::seconds(2))) << c.name;
  }
}

TEST_F(OverSSHSlowDu, CancelInAServeSessionLeavesNoDuOnTheHost) {
  // A connection with a key file needs no keyring, so a separate engine process can use it.
  std::string id = save({{"key_file", m_sshd->keyFile()}}, {});
  test::ServeSession serve({{"VANTRELFS_ROOT", m_root.path()}});
  ASSERT_TRUE(serve.started());
  serve.send(1, "disk.sweep", {{"connection", id}});
  ASSERT_TRUE(waitFor([&] { return duRunning(); }, std::chrono::seconds(20)));
  serve.send(2, "request.cancel", {{"ID", 1}});
  auto reply = serve.reply(1, std::chrono::seconds(10));
  ASSERT_TRUE(reply.has_value());
  EXPECT_TRUE(reply->contains("error")) << reply->dump();
  EXPECT_TRUE(waitFor([&] { return !duRunning(); }, std::chrono::seconds(2)));
}

}  // namespace
}  // namespace vfs::engine
