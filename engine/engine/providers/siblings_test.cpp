// The sibling applications' services and instances: endpoints, listed connections, Garage files,
// sections and the CA file, with stub tools.
#include "engine/connections/registry.h"
#include "engine/connections/resolve.h"
#include "engine/providers/dodezazav.h"
#include "engine/providers/garage.h"
#include "engine/providers/vantrel.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "rcfg/storage.h"
#include "testsupport/run.h"

namespace vfs::engine {
namespace {

using test::ScopedEnv;
using test::TempDir;

// Creates the missing parent directories and replaces an existing file, which GarageFiles and
// VantrelSectionsAndFailures use to set up configurations.
void writeFile(const std::string& path, const std::string& text, bool executable = false) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The temporary stream closes here. A script still open for writing couldn't be executed on
  // Linux.
  std::ofstream(path) << text;
  if (executable) ::chmod(path.c_str(), 0755);
}

// Where a service's S3 API is, taken from the Garage file if there is one, then from the service's
// web address, then from its port.
TEST(Siblings, VantrelEndpoints) {
  GarageToml bindAll = {{"s3_api.api_bind_addr", "[::]:3900"}};
  GarageToml socket = {{"s3_api.api_bind_addr", "/run/garage.sock"},
                       {"s3_web.root_domain", ".web.garage.localhost"}};
  GarageToml socketOnly = {{"s3_api.api_bind_addr", "/run/garage.sock"}};
  struct {
    VantrelService s;
    const GarageToml* garage;
    std::string endpoint;
  } cases[] = {
      {{.port = 3900}, &bindAll, "http://[::]:3900"},
      {{.secure = true}, &socket, "https://web.garage.localhost"},
      {{.webURL = "http://garage.localhost:3902/ui"}, &socketOnly, "http://garage.localhost:3902"},
      {{.port = 9000}, nullptr, "http://127.0.0.1:9000"},
      {{.port = 9000, .socket = "/s", .secure = true, .webURL = "https://u@rustfs.localhost/"},
       nullptr,
       "https://rustfs.localhost"},
      {{.webURL = "not a url"}, nullptr, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(s3Endpoint(c.s, c.garage), c.endpoint) << c.endpoint;
}

TEST(Siblings, GarageFiles) {
  TempDir dir;
  std::string p = dir.path() + "/g.toml";
  // The text gathers the reader's edge cases: a key before the first section, an unquoted value,
  // trailing blanks, a commented-out line, a [[admin]] header and a repeated key.
  writeFile(
      p,
      "admin_token = \"top\"\n[s3_api]\n  api_bind_addr = \"[::]:3900\"  \ns3_region = garage\n"
      "# api_bind_addr = \"x\"\n[[admin]]\napi_bind_addr = \"127.0.0.1:3903\"\nadmin_token = "
      "\"a=b\"\n"
      "admin_token = \"second\"\n[other]\nadmin_token = \"no\"\n");
  auto t = readGarageTomlFile(p);
  ASSERT_TRUE(t.ok()) << t.error().message;
  // The maps must be equal, so keys that should be dropped are checked too: the top-level token
  // and the [other] section are gone, [[admin]] reads like [admin], and the later admin_token
  // replaces the earlier one.
  EXPECT_EQ(*t, (GarageToml{{"s3_api.api_bind_addr", "[::]:3900"},
                            {"s3_api.s3_region", "garage"},
                            {"admin.api_bind_addr", "127.0.0.1:3903"},
                            {"admin.admin_token", "second"}}));
  // A file of some 70,000 bytes is refused although its syntax is plain.
  writeFile(p, "[admin]\nadmin_token = \"" + std::string(70000, 'x') + "\"\n");
  EXPECT_FALSE(readGarageTomlFile(p).ok());
  EXPECT_FALSE(readGarageTomlFile(dir.path() + "/missing.toml").ok());
}

TEST(Siblings, InstanceEndpointsAndItems) {
  // Certificate names decide hasTLS, so a row without names describes an instance without TLS.
  auto g = [](std::string addr, bool tls, std::vector<std::string> names = {}) {
    DodezazAVGarage x;
    x.id = "i";
    x.port = 3900;
    x.running = true;
    x.listenAddress = std::move(addr);
    x.requireTLS = tls;
    x.hasTLS = !names.empty();
    x.tlsNames = std::move(names);
    return x;
  };
  DodezazAVGarage stopped = g("127.0.0.1", false);
  stopped.running = false;
  DodezazAVGarage socketOnly = g("", false);
  socketOnly.socketOnly = true;
  struct {
    DodezazAVGarage x;
    std::string endpoint, detail;
    bool supported;
  } cases[] = {
      {g("0.0.0.0", true, {"localhost"}), "https://localhost:3900", "DodezazAV · running · HTTPS",
       true},
      {g("::", true, {"localhost", "127.0.0.1"}), "https://127.0.0.1:3900",
       "DodezazAV · running · HTTPS", true},
      {g("[fd00::5]", false), "http://[fd00::5]:3900",
       "DodezazAV · running · plain HTTP on the network (no TLS required)", true},
      {g("::1", false), "http://127.0.0.1:3900", "DodezazAV · running", true},
      {stopped, "http://127.0.0.1:3900", "DodezazAV · stopped", false},
      {socketOnly, "",
       "DodezazAV · running · S3 only on a unix socket, so it can't be browsed from here", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.x.s3Endpoint(), c.endpoint) << c.x.listenAddress;
    ConnectionItem item = c.x.item();
    EXPECT_EQ(item.detail, c.detail) << c.x.listenAddress;
    EXPECT_EQ(item.supported, c.supported) << c.x.listenAddress;
    EXPECT_EQ(item.id, "dodezazav:i");
    EXPECT_EQ(item.name, "i");
  }
  for (const char* yes : {"", "[::]", "localhost", "127.8.0.1", "[::1]", "::ffff:127.0.0.1"})
    EXPECT_TRUE(isLoopbackOrAny(yes)) << yes;
  for (const char* no : {"10.0.0.1", "fd00::1", "myhost", "localhost.example"})
    EXPECT_FALSE(isLoopbackOrAny(no)) << no;
}

class SiblingSections : public ::testing::Test {
 protected:
  // Members are initialised in this order and those below use root.path(), home or tool, so root
  // must stay first and each path before the guard that exports it.
  TempDir root;
  ScopedEnv rootEnv{"VANTRELFS_ROOT", root.path()};
  ScopedEnv noKeyring{"VANTRELFS_NO_KEYCHAIN", "1"};
  std::string home = root.path() + "/vantrel";
  ScopedEnv vantrelHome{"VANTREL_HOME", home};
  std::string tool = root.path() + "/bin/dodezazav";
  ScopedEnv cli{"DODEZAZAV_CLI", tool};
  Context ctx;

  void SetUp() override {
    std::ofstream(root.path() + "/rclone.conf") << "";
    rcfg::install(root.path() + "/rclone.conf");
    forgetSiblingState();
    // This stub prints the same list whatever its arguments: rf has a port, nowhere has no hint of
    // an address, and g2 is a Garage service without a port or, at first, a configuration file.
    writeFile(home + "/bin/vantrel", R"(#!/bin/sh
echo '{"services":[{"name":"rf","type":"rustfs","state":"RUNNING","port":9000},
  {"name":"nowhere","type":"rustfs","state":"RUNNING"},
  {"name":"g2","type":"garage","state":"RUNNING"}]}'
)",
              true);
    // The tls branch prints CA_TEXT from the environment and fails with a message on stderr when
    // it is empty, so a test steers it by setting that variable.
    writeFile(tool, R"(#!/bin/sh
case "$1" in
list) echo '[{"id":"sock","engine":"garage","socketOnly":true,"running":true},
  {"id":"tls","engine":"garage","port":3900,"running":true,"requireTLS":true,"tls":{"names":["localhost"],"custom":false}}]' ;;
tls) echo "$CA_TEXT"; [ -n "$CA_TEXT" ] || { echo "needs an administrator" >&2; exit 1; } ;;
esac
)",
              true);
  }
};

TEST_F(SiblingSections, VantrelSectionsAndFailures) {
  auto rf = vantrelSection(ctx, "vantrel:rf");
  ASSERT_TRUE(rf.ok()) << rf.error().message;
  EXPECT_EQ(*rf, "vantrel@rf");
  // The section's values are read back from the rclone configuration; the endpoint comes from the
  // service's port 9000.
  EXPECT_EQ(rcfg::getValue("vantrel@rf", "endpoint").value_or(""), "http://127.0.0.1:9000");
  EXPECT_EQ(rcfg::getValue("vantrel@rf", "region").value_or(""), "us-east-1");
  EXPECT_EQ(rcfg::getValue("vantrel@rf", "access_key_id").value_or(""), "kqpwzvelorn");
  EXPECT_EQ(rcfg::getValue("vantrel@rf", "force_path_style").value_or(""), "true");

  // Each failure stops at a different step: no address to be found, no such service, and a Garage
  // file that can't be opened.
  struct {
    std::string id, error;
  } cases[] = {
      {"vantrel:nowhere", "can't tell where nowhere's S3 API is"},
      {"vantrel:nope", "Vantrel isn't running a storage service named \"nope\""},
      {"vantrel:g2",
       "read Vantrel's Garage config: open " + home + "/garage/g2.toml: No such file or directory"},
  };
  for (const auto& c : cases) {
    auto r = vantrelSection(ctx, c.id);
    ASSERT_FALSE(r.ok()) << c.id;
    EXPECT_EQ(r.error().message, c.error);
  }
  // The token file of a Garage service that can't be read.
  writeFile(home + "/garage/g2.toml",
            "[admin]\napi_bind_addr = \"127.0.0.1:1\"\nadmin_token_file = \"" + home + "/none\"\n");
  // With the configuration now in place, the call gets as far as the token file. The error names
  // that file and not the admin address, so the token is read before a connection is made.
  GarageCallRequest req{"vantrel:g2", "ListBuckets", {}, std::nullopt};
  auto r = garageCall(ctx, req);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message,
            "read Garage's admin token: open " + home + "/none: No such file or directory");
}

TEST_F(SiblingSections, DodezazavSocketOnlyAndTheCAFile) {
  auto sock = dodezazavSection(ctx, "dodezazav:sock");
  ASSERT_FALSE(sock.ok());
  EXPECT_EQ(sock.error().message,
            "sock serves S3 only on a unix socket, which VantrelFS can't browse; give it a TCP "
            "port in DodezazAV");

  // CA_TEXT isn't set yet, so the stub exits with 1 and its stderr text must end up behind the
  // engine's own message.
  auto failed = dodezazavCAFile(ctx);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(
      failed.error().message,
      "read Vantrel DB's CA certificate (needs an administrator account): needs an administrator");
  {
    // The tool succeeds here but prints something else. Exit status 0 isn't enough; the output has
    // to be a certificate. The inner block ends this setting before the next one.
    ScopedEnv noCert("CA_TEXT", "hello");
    auto r = dodezazavCAFile(ctx);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "dodezazav tls ca didn't print a certificate");
  }
  ScopedEnv cert("CA_TEXT", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----");
  auto path = dodezazavCAFile(ctx);
  ASSERT_TRUE(path.ok()) << path.error().message;
  EXPECT_EQ(*path, root.path() + "/dodezazav-ca.pem");
  struct stat st {};
  ASSERT_EQ(::stat(path->c_str(), &st), 0);
  // Readable and writable by the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(*path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // echo ends its output with one newline, and the file must hold exactly that, with none lost or
  // added.
  EXPECT_EQ(text, "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
  auto tls = dodezazavGarage(ctx, "tls");
  ASSERT_TRUE(tls.ok());
  // The stub marks the certificate as not custom, which makes the instance one that needs
  // DodezazAV's own CA.
  EXPECT_TRUE(tls->usesDodezazAVCA());
  EXPECT_EQ(tls->s3Endpoint(), "https://localhost:3900");
}

// The sibling applications' kinds are registered by their prefixes: ids of theirs resolve through
// them, and the connection list shows Vantrel's services, then DodezazAV's instances, after this
// computer.
TEST_F(SiblingSections, SiblingKindsResolveAndList) {
  // The first prefix decides: "rclone:vantrel:rf" is an rclone remote even though a sibling's
  // prefix follows. An id without a known prefix is a saved connection.
  struct {
    std::string id;
    IdKind kind;
  } kinds[] = {{"local", IdKind::Local},
               {"vantrel:rf", IdKind::Provided},
               {"dodezazav:sock", IdKind::Provided},
               {"rclone:vantrel:rf", IdKind::Rclone},
               {"3f9a0c1d2e4b", IdKind::Saved}};
  for (const auto& k : kinds) EXPECT_EQ(kindOf(k.id), k.kind) << k.id;

  auto rf = section(ctx, "vantrel:rf");
  ASSERT_TRUE(rf.ok()) << rf.error().message;
  EXPECT_EQ(*rf, "vantrel@rf");
  auto sock = section(ctx, "dodezazav:sock");
  ASSERT_FALSE(sock.ok());
  // The general lookup must pass the provider's error on unchanged.
  EXPECT_EQ(sock.error().message, dodezazavSection(ctx, "dodezazav:sock").error().message);

  auto list = connections();
  ASSERT_TRUE(list.ok()) << list.error().message;
  std::vector<std::string> ids;
  for (const auto& c : list->connections) ids.push_back(c.id);
  // Services that can't be opened, such as nowhere and the socket-only instance, are still listed.
  // The indexes below count on this order.
  EXPECT_EQ(ids, (std::vector<std::string>{"local", "vantrel:rf", "vantrel:nowhere", "vantrel:g2",
                                           "dodezazav:sock", "dodezazav:tls"}));
  EXPECT_EQ(list->connections[3].admin, "garage");
  EXPECT_EQ(list->connections[1].detail, "Vantrel · running");
}

TEST_F(SiblingSections, MissingDodezazavTool) {
  // Overrides the fixture's setting for this test, so the tool's path leads nowhere.
  ScopedEnv missing("DODEZAZAV_CLI", root.path() + "/nothing-here");
  // A missing tool gives an empty list and not an error, so the admin lookup after it reports an
  // unknown instance and doesn't mention the tool.
  EXPECT_TRUE(dodezazAVGarages(ctx).empty());
  auto caller = dodezazavAdmin(ctx, "dodezazav:tls");
  ASSERT_FALSE(caller.ok());
  EXPECT_EQ(caller.error().message, "DodezazAV has no Garage instance \"tls\"");
  // Built directly with the path, the proxy skips the instance lookup, so here the failure to
  // start the tool does come through.
  DodezazavProxy proxy(root.path() + "/nothing-here", "tls");
  auto r = proxy.call(ctx, "ListBuckets", {}, Json());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message,
            "dodezazav garage admin: " + root.path() + "/nothing-here: No such file or directory");
}

}  // namespace
}  // namespace vfs::engine
