// The engine binary end to end: command frame, printing rules and the serve loop.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "base/json.h"
#include "engine/methods/table.h"
#include "testsupport/run.h"
#include "testsupport/serve.h"

namespace vfs::test {
namespace {

// Gives each test its own temporary data folder through VANTRELFS_ROOT, so settings written by one
// test never reach another. The run helper passes env() to the engine and returns its status and
// both output streams. Tests that keep an engine open build a ServeSession with their own map
// instead, so a variable added to env() doesn't reach those.
class EngineBinary : public ::testing::Test {
 protected:
  TempDir root;
  std::map<std::string, std::string> env() const {
    return {{"VANTRELFS_ROOT", root.path()}, {"VANTRELFS_NO_KEYCHAIN", "1"}};
  }
  RunResult run(const std::vector<std::string>& args, const std::string& input = "") {
    return runEngine(args, input, env());
  }
};

TEST_F(EngineBinary, HelpGoesToStdoutWithStatusZero) {
  // The first entry is an empty argument list: the bare command must print help too, not fail as a
  // missing command.
  for (auto args : std::vector<std::vector<std::string>>{
           {}, {"--help"}, {"-h"}, {"ls", "--help"}, {"help"}, {"help", "rm"}}) {
    auto r = run(args);
    EXPECT_EQ(r.status, 0) << args.size();
    EXPECT_NE(r.out.find("Usage"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
  EXPECT_NE(run({"rm", "--help"}).out.find("confirm deleting"), std::string::npos);
}

TEST_F(EngineBinary, HiddenCommandsStayOutOfHelp) {
  auto r = run({"--help"});
  // A plain substring search over the whole help text, so a word such as "server" in any
  // description would fail it as well.
  EXPECT_EQ(r.out.find("serve"), std::string::npos);
  EXPECT_EQ(r.out.find("scheduler"), std::string::npos);
  EXPECT_NE(r.out.find("connections"), std::string::npos);
}

TEST_F(EngineBinary, VersionPrintsTextEvenWithJson) {
  // The flag is tried after and before the command, since both places must be accepted and neither
  // may turn the version into JSON.
  for (auto args : std::vector<std::vector<std::string>>{
           {"version"}, {"version", "--json"}, {"--json", "version"}}) {
    auto r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "vantrelfs 0.1.0\n");
  }
}

TEST_F(EngineBinary, FailuresPrintOnceOnStderrWithStatusOne) {
  // Where errPrefix ends in a newline it spells out the whole message; the shorter ones pin just
  // the format, text or JSON. The rm cases name a connection that the test never sets up, and
  // still the missing --yes is what must be reported.
  struct Case {
    std::vector<std::string> args;
    std::string errPrefix;
  } cases[] = {
      {{"bogus"}, "error: "},
      {{"ls"}, "error: "},
      {{"ls", "a", "b"}, "error: "},
      {{"cp", "a:x"}, "error: "},
      {{"--nope", "version"}, "error: "},
      {{"rm", "x:y"}, "error: rm deletes for good; pass --yes to confirm\n"},
      {{"--json", "bogus"}, "{\"error\":"},
      {{"bogus", "--json"}, "{\"error\":"},
      {{"--json", "rm", "x:y"}, "{\"error\":\"rm deletes for good; pass --yes to confirm\"}\n"},
  };
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    // With a start position of 0, rfind can match at the beginning only, which makes this a
    // "starts with" test.
    EXPECT_EQ(r.err.rfind(c.errPrefix, 0), 0u) << r.err;
    // A single newline shows that the failure was printed once and on one line, in both formats.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.find("Usage"), std::string::npos) << r.err;
  }
}

// The library logs a failed copy itself ("… ERROR : …"); the terminal shows that line with -v
// only, else the failure reads once, as the engine's error.
TEST_F(EngineBinary, LibraryLogLinesOnlyWithVerbose) {
  TempDir dir;
  std::string missing = dir.path() + "/missing";
  // The complete line for a missing source. The quiet run must print exactly this, while the
  // verbose run must end with it after the library's own log lines.
  std::string want = "error: failed: " + missing + ": directory not found\n";
  auto quiet = run({"cp", missing, dir.path() + "/to"});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.err, want);
  auto verbose = run({"-v", "cp", missing, dir.path() + "/to"});
  EXPECT_EQ(verbose.status, 1);
  EXPECT_NE(verbose.err.find(" ERROR : "), std::string::npos) << verbose.err;
  // Compares the tail of the output. The min keeps the start position from wrapping below zero
  // when the output is shorter than the expected line; the whole output is then compared and the
  // test fails normally instead of throwing.
  EXPECT_EQ(verbose.err.substr(verbose.err.size() - std::min(verbose.err.size(), want.size())),
            want);
}

TEST_F(EngineBinary, ConnsIsConnections) {
  // The two runs are compared with each other only, so a change in the table's layout needs no
  // edit here.
  auto a = run({"conns"});
  auto b = run({"connections"});
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.err, b.err);
}

TEST_F(EngineBinary, CallHelpListsEveryMethodSorted) {
  auto r = run({"call", "--help"});
  ASSERT_EQ(r.status, 0);
  // The names come from the table linked into this test, the help from the binary, so the two must
  // agree in content, order and separator.
  auto names = engine::methodNames();
  // The exact count makes adding or removing a method a deliberate change: this number has to
  // follow.
  EXPECT_EQ(names.size(), 57u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  std::string joined;
  for (const auto& n : names) joined += (joined.empty() ? "" : ", ") + n;
  EXPECT_NE(r.out.find("Methods: " + joined), std::string::npos) << r.out;
  // The help must not offer request.cancel, which the call command refuses as unknown.
  EXPECT_EQ(r.out.find("request.cancel"), std::string::npos);
}

TEST_F(EngineBinary, CallRunsTheMethodTable) {
  auto r = run({"call", "request.cancel"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "error: unknown method request.cancel\n");

  // A method without params never looks at them.
  r = run({"call", "settings.get", "not json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{\n  \"editRcloneConf\": false,\n  \"noFastList\": false\n}\n");

  // The key is written in capitals on purpose: parameter names match without regard to case, yet
  // the reply uses the normal spelling. The setting that isn't named keeps its value.
  r = run({"call", "settings.set", "{\"NOFASTLIST\":true}"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Parsed before comparing, so spacing and key order in the reply don't matter. The file below is
  // compared byte by byte, including its indentation and final newline.
  EXPECT_EQ(Json::parse(r.out), Json::parse(R"({"editRcloneConf":false,"noFastList":true})"));
  std::ifstream f(root.path() + "/settings.json");
  std::string file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(file, "{\n  \"editRcloneConf\": false,\n  \"noFastList\": true\n}\n");

  // Three ways to be wrong: JSON that isn't an object, a field of the wrong type, and text that
  // isn't JSON at all.
  for (const char* bad : {"[1]", "{\"noFastList\":\"yes\"}", "not json"}) {
    r = run({"call", "settings.set", bad});
    EXPECT_EQ(r.status, 1) << bad;
    EXPECT_EQ(r.err.rfind("error: bad params: ", 0), 0u) << r.err;
  }

  // An empty object passes as params, so the failure must come from the method itself and not
  // carry the "bad params" prefix.
  r = run({"call", "r2.public", "{}"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "error: this connection has no Cloudflare API token\n") << r.err;
}

TEST_F(EngineBinary, ServeAnswersHelloAndExitsAtEndOfInput) {
  // Input ends right after the one request. The engine has to finish its answer before it leaves,
  // and the end of input counts as a normal exit.
  auto r = run({"serve"}, "{\"id\":1,\"method\":\"hello\"}\n");
  ASSERT_EQ(r.status, 0) << r.err;
  Json reply = Json::parse(r.out);
  EXPECT_EQ(reply["id"], 1);
  const Json& h = reply["result"];
  // The full list of keys is compared, so a field added to the hello reply fails here until it is
  // listed.
  std::vector<std::string> keys;
  for (auto it = h.begin(); it != h.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"pid", "rclone", "root", "version"}));
  EXPECT_GT(h["pid"].get<int64_t>(), 0);
  EXPECT_EQ(h["rclone"].get<std::string>().rfind("v1.", 0), 0u) << h["rclone"];
  EXPECT_EQ(h["root"], root.path());
  EXPECT_EQ(h["version"], "0.1.0");
}

TEST_F(EngineBinary, ServeWithClosedInputExitsZero) {
  auto r = run({"serve"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

// Library children whose environment names this test's data folder.
std::vector<int> childrenOf(const std::string& rootPath) {
  // The command line pattern finds such processes of the whole machine, including those of tests
  // running in parallel, so the environment of each one decides whether it belongs to this data
  // folder.
  std::vector<int> found;
  for (int pid : processesMatching("rcd --rc-addr 127.0.0.1:0")) {
    // If the process ends between the search and this read, the text is empty and the process
    // isn't counted.
    std::ifstream f("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::string env((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Entries in environ end with a NUL byte. Searching for it too keeps a folder such as /tmp/a
    // from matching /tmp/ab.
    if (env.find("VANTRELFS_ROOT=" + rootPath + '\0') != std::string::npos) found.push_back(pid);
  }
  return found;
}

// An rclone.conf in the data folder with an in-memory remote "mem": listing "rclone:mem" needs
// the library child. Returns the file's path.
std::string memoryRemote(const std::string& rootPath) {
  const std::string conf = rootPath + "/rclone.conf";
  // The temporary stream is closed at the end of this statement, so the file is complete before an
  // engine reads it.
  std::ofstream(conf) << "[mem]\ntype = memory\n";
  return conf;
}
const Json kListMemory = {{"connection", "rclone:mem"}, {"path", ""}};

// Polls because a child may end a moment after its engine does. It returns as soon as no child is
// left, and false once the limit has passed.
bool goneWithin(const std::string& rootPath, std::chrono::seconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (childrenOf(rootPath).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST_F(EngineBinary, NoLibraryChildOutlivesTheEngine) {
  auto r = run({"serve"}, "{\"id\":1,\"method\":\"hello\"}\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(goneWithin(root.path(), std::chrono::seconds(5)));
}

// Browsing this computer needs no library child: "hello", a listing and the free space of a
// local folder are answered without one.
TEST_F(EngineBinary, BrowsingThisComputerStartsNoLibraryChild) {
  // The configuration has a remote that would need the child, so its absence below is due to the
  // requests and not to an empty configuration.
  ServeSession serve(
      {{"VANTRELFS_ROOT", root.path()}, {"VANTRELFS_RCLONE_CONFIG", memoryRemote(root.path())}});
  Json hello = serve.request(1, "hello", nullptr);
  ASSERT_TRUE(hello.contains("result")) << hello.dump();
  EXPECT_EQ(hello["result"]["rclone"].get<std::string>().rfind("v1.", 0), 0u) << hello.dump();
  Json listed = serve.request(2, "list", {{"connection", "local"}, {"path", root.path()}});
  ASSERT_TRUE(listed.contains("result")) << listed.dump();
  Json about = serve.request(3, "about", {{"connection", "local"}});
  ASSERT_TRUE(about.contains("result")) << about.dump();
  EXPECT_GT(about["result"]["total"].get<int64_t>(), 0);
  // The backends for the connection form come from the binary itself, which ends.
  Json presets = serve.request(4, "presets", nullptr);
  ASSERT_TRUE(presets.contains("result")) << presets.dump();
  EXPECT_FALSE(presets["result"]["backends"].empty()) << presets.dump();
  // Has to stay before request 5, which starts the child; up to here four requests were answered
  // without it.
  EXPECT_TRUE(childrenOf(root.path()).empty());
  // A request that needs the library starts it.
  Json remote = serve.request(5, "list", kListMemory);
  ASSERT_TRUE(remote.contains("result")) << remote.dump();
  EXPECT_EQ(childrenOf(root.path()).size(), 1u);
  EXPECT_EQ(serve.finish(), 0);
}

TEST_F(EngineBinary, LibraryChildDiesWithAKilledEngine) {
  ServeSession serve(
      {{"VANTRELFS_ROOT", root.path()}, {"VANTRELFS_RCLONE_CONFIG", memoryRemote(root.path())}});
  serve.send(1, "list", kListMemory);
  ASSERT_TRUE(serve.reply(1, std::chrono::seconds(30)));  // the reply: the child is up
  // Shows that there is a child to lose; without this the wait at the end would also succeed if
  // none had ever started.
  EXPECT_EQ(childrenOf(root.path()).size(), 1u);
  ::kill(serve.pid(), SIGKILL);
  // SIGKILL can't be caught, so the engine gets no chance to stop its child. The status follows
  // the shell's convention for death by a signal: 128 + 9 = 137.
  EXPECT_EQ(serve.finish(), 128 + SIGKILL);
  EXPECT_TRUE(goneWithin(root.path(), std::chrono::seconds(5)));
}

TEST_F(EngineBinary, LibraryChildEnvironmentIsScrubbed) {
  // The last two variables are set for the engine and would change how the library behaves;
  // neither may be handed on to the child.
  ServeSession serve({{"VANTRELFS_ROOT", root.path()},
                      {"VANTRELFS_RCLONE_CONFIG", memoryRemote(root.path())},
                      {"RCLONE_DRY_RUN", "true"},
                      {"AWS_CA_BUNDLE", "/nonexistent"}});
  serve.send(1, "list", kListMemory);
  ASSERT_TRUE(serve.reply(1, std::chrono::seconds(30)));
  auto kids = childrenOf(root.path());
  // Stops the test here if the count is wrong, since kids[0] is read next.
  ASSERT_EQ(kids.size(), 1u);
  std::ifstream f("/proc/" + std::to_string(kids[0]) + "/environ", std::ios::binary);
  std::string env((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::ifstream c("/proc/" + std::to_string(kids[0]) + "/cmdline", std::ios::binary);
  std::string cmdline((std::istreambuf_iterator<char>(c)), std::istreambuf_iterator<char>());
  EXPECT_EQ(env.find("RCLONE_DRY_RUN"), std::string::npos);
  EXPECT_EQ(env.find("AWS_CA_BUNDLE"), std::string::npos);
  // The child skips the start-up work of a terminal screen it never draws.
  EXPECT_NE(env.find(std::string("TCELL_MINIMIZE=1\0", 17)), std::string::npos);
  auto at = env.find("RCLONE_RC_PASS=");
  ASSERT_NE(at, std::string::npos);
  // The name with its equals sign is 15 characters long. The value runs from there to the NUL that
  // ends the entry.
  std::string pass = env.substr(at + 15, env.find('\0', at) - at - 15);
  // A long password also makes the search below meaningful: a short one could turn up in the
  // command line by chance.
  EXPECT_GE(pass.size(), 32u);
  // The credentials never show in the process list.
  EXPECT_EQ(cmdline.find(pass), std::string::npos);
  EXPECT_EQ(serve.finish(), 0);
}

}  // namespace
}  // namespace vfs::test
