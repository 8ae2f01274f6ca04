// The connection registry: the list, saving, deleting and testing connections, against an SFTP
// peer.
#include "engine/connections/registry.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/connections/resolve.h"
#include "library/rclone.h"
#include "paths/paths.h"
#include "rcfg/obscure.h"
#include "rcfg/storage.h"
#include "store/files.h"
#include "store/secrets.h"
#include "testsupport/peers.h"
#include "testsupport/run.h"

namespace vfs::engine {
namespace {

using test::ScopedEnv;
using test::TempDir;

using test::slurp;

// Gives each test its own program directory and rclone.conf, with the keychain switched off. The
// directory is declared first because the members after it use its path, and it is destroyed last.
class Registry : public ::testing::Test {
 protected:
  TempDir root;
  ScopedEnv rootEnv{"VANTRELFS_ROOT", root.path()};
  ScopedEnv noKeyring{"VANTRELFS_NO_KEYCHAIN", "1"};
  std::string conf = root.path() + "/rclone.conf";

  void install(const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // rcfg::install is given the path.
    std::ofstream(conf) << text;
    rcfg::install(conf);
  }
  // Leaves id empty, so saving the result creates a new connection; tests that edit one set the id
  // themselves.
  SaveRequest form(const std::string& preset, std::map<std::string, std::string> values,
                   const std::string& name = "C") {
    SaveRequest r;
    r.name = name;
    r.preset = preset;
    r.values = std::move(values);
    return r;
  }
};

TEST_F(Registry, ListsThisComputerSavedConnectionsThenRemotes) {
  // The sections are deliberately out of alphabetical order, and one has a backend that doesn't
  // exist, to check the order of the list and the supported flag.
  install(
      "[zeta]\ntype = local\n\n[alpha]\ntype = alias\nremote = zeta:/x\n\n[r2]\ntype = "
      "s3\nprovider = Cloudflare\n"
      "secret_access_key = s\n\n[odd]\ntype = nosuchbackend\n");
  auto b = saveConnection(form("custom", {}, "beta"));
  ASSERT_FALSE(b.ok());  // custom needs a backend
  // "custom" is the one preset that reads the backend from the request, so it has to be set here.
  SaveRequest disk = form("custom", {{"copy_links", "true"}}, "beta");
  disk.backend = "local";
  ASSERT_TRUE(saveConnection(disk).ok());
  // The access key is given without its secret; the save still succeeds because a missing secret
  // isn't an error for a required field.
  SaveRequest garage = form("garage",
                            {{"endpoint", "http://g:3900"},
                             {"access_key_id", "AK"},
                             {"garage_admin_url", "http://g:3903"}},
                            "Alpha");
  ASSERT_TRUE(saveConnection(garage).ok());
  // A secret kept in the store for an rclone.conf remote, under the remote's full id. It should be
  // listed beside the one in the file itself.
  ASSERT_TRUE(store::setSecret("rclone:r2", "cloudflare_api_token", "tok").ok());

  auto list = connections();
  ASSERT_TRUE(list.ok()) << list.error().message;
  std::vector<std::string> names;
  for (const auto& c : list->connections) names.push_back(c.name);
  // This computer comes first, then the saved connections, then the remotes. "Alpha" precedes
  // "beta" although it was saved later, and the remotes don't follow the file's order either.
  EXPECT_EQ(names, (std::vector<std::string>{"This Computer", "Alpha", "beta", "alpha", "odd", "r2",
                                             "zeta"}));
  const auto& local = list->connections[0];
  EXPECT_EQ(local.id, "local");
  EXPECT_EQ(local.root, paths::cleanFilePath(std::getenv("HOME")));
  EXPECT_EQ(list->connections[1].admin, "garage");
  EXPECT_EQ(list->connections[1].source, "vantrelfs");
  EXPECT_TRUE(list->connections[1].supported);

  const auto& alpha = list->connections[3];
  EXPECT_EQ(alpha.id, "rclone:alpha");
  EXPECT_EQ(alpha.preset, "custom");
  // The type is reported as the backend, so it must not show up among the options.
  EXPECT_EQ(alpha.options, (std::map<std::string, std::string>{{"remote", "zeta:/x"}}));
  EXPECT_FALSE(list->connections[4].supported);
  const auto& r2 = list->connections[5];
  EXPECT_EQ(r2.preset, "r2");
  std::vector<std::string> secrets = r2.secrets;
  // Sorted because the order of the secret names isn't part of what is checked.
  std::sort(secrets.begin(), secrets.end());
  EXPECT_EQ(secrets, (std::vector<std::string>{"cloudflare_api_token", "secret_access_key"}));
  // alpha points at zeta:/x, which makes it a user of zeta.
  EXPECT_EQ(list->connections[6].usedBy, std::vector<std::string>{"alpha"});
  // Editing of rclone.conf is off until the settings below turn it on.
  EXPECT_FALSE(list->connections[6].editable);
  EXPECT_EQ(list->rcloneConf, "ok");
  EXPECT_EQ(list->rclonePath, conf);
  EXPECT_FALSE(list->rcloneVersion.empty());

  // From here the list reports that remotes may be edited, but only those with a supported backend
  // become editable.
  ASSERT_TRUE(store::saveSettings({true, false}).ok());
  list = connections();
  EXPECT_TRUE(list->rcloneEditing);
  EXPECT_TRUE(list->connections[6].editable);
  EXPECT_FALSE(list->connections[4].editable);  // its backend isn't here

  std::filesystem::remove(conf);
  list = connections();
  EXPECT_EQ(list->rcloneConf, "missing");
  // What remains is this computer and the two saved connections, which don't depend on
  // rclone.conf.
  EXPECT_EQ(list->connections.size(), 3u);
  EXPECT_EQ(list->rcloneVersion, "");
}

TEST_F(Registry, SaveChecksTheForm) {
  install("");
  SaveRequest unknown = form("nope", {});
  SaveRequest noBackend = form("custom", {});
  noBackend.backend = "nosuch";
  // Each case is refused at a different step: a required field, the preset, the backend, the S3
  // keys and the name. Blanks count as empty, so a host of three spaces and a name of one space
  // both fail.
  struct {
    SaveRequest req;
    std::string error;
  } cases[] = {
      {form("sftp", {{"host", "   "}}), "Host is required"},
      {unknown, "unknown connection type \"nope\""},
      {noBackend, "backend \"nosuch\" isn't available in VantrelFS"},
      {form("r2",
            {{"endpoint", "https://0123456789abcdef0123456789abcdef.r2.cloudflarestorage.com"}}),
       "enter the S3 keys, or a Cloudflare API token to use instead"},
      {form("garage", {{"endpoint", "http://g"}, {"garage_admin_url", "http://g:3903"}}),
       "enter the S3 keys, or the Garage admin URL and token"},
      {form("sftp", {{"host", "h"}}, " "), "a connection needs a name"},
  };
  for (const auto& c : cases) {
    auto r = saveConnection(c.req);
    ASSERT_FALSE(r.ok()) << c.error;
    EXPECT_EQ(r.error().message, c.error);
  }
  // A refused form must not leave a connections file behind, so every check has to come before the
  // write.
  EXPECT_FALSE(std::filesystem::exists(root.path() + "/connections.json"));

  // A required secret may stay empty; fixed values win over the form.
  auto b2 = saveConnection(form("b2", {{"account", "id"}}));
  ASSERT_TRUE(b2.ok()) << b2.error().message;
  // The endpoint has spaces to be trimmed, and the provider and region contradict the preset's
  // fixed values.
  auto r2 = saveConnection(form("r2", {{"endpoint", " https://x.r2.cloudflarestorage.com "},
                                       {"access_key_id", "AK"},
                                       {"secret_access_key", "SK"},
                                       {"provider", "AWS"},
                                       {"region", "eu"}}));
  ASSERT_TRUE(r2.ok()) << r2.error().message;
  // "AWS" gives way to "Cloudflare" and "eu" to "auto", while acl and no_check_bucket come from
  // the preset alone. The secret key is missing here because it is kept apart from the options.
  EXPECT_EQ(r2->options,
            (std::map<std::string, std::string>{{"access_key_id", "AK"},
                                                {"acl", "private"},
                                                {"endpoint", "https://x.r2.cloudflarestorage.com"},
                                                {"no_check_bucket", "true"},
                                                {"provider", "Cloudflare"},
                                                {"region", "auto"}}));
  EXPECT_EQ(*r2->secrets, std::vector<std::string>{"secret_access_key"});
}

TEST_F(Registry, SecretsStayClearAndCopyAsAsked) {
  install("");
  auto c = saveConnection(form("sftp", {{"host", "h"}, {"pass", "pw1"}, {"key_file_pass", "kp"}}));
  ASSERT_TRUE(c.ok()) << c.error().message;
  EXPECT_EQ(*store::secret(c->id, "pass"), "pw1");
  // Reads the raw file, since the store's own functions wouldn't show whether the password is in
  // it.
  std::string json = slurp(root.path() + "/connections.json");
  EXPECT_EQ(json.find("pw1"), std::string::npos);
  EXPECT_NE(json.find("\"pass\""), std::string::npos);  // only its name

  // One edit covers three cases: an option replaced, a secret left empty and so kept, and a secret
  // cleared by name.
  SaveRequest edit = form("sftp", {{"host", "h2"}, {"pass", ""}});
  edit.id = c->id;
  edit.clearSecrets = {"key_file_pass"};
  auto edited = saveConnection(edit);
  ASSERT_TRUE(edited.ok()) << edited.error().message;
  EXPECT_EQ(*store::secret(c->id, "pass"), "pw1");  // left empty: kept
  EXPECT_FALSE(store::secret(c->id, "key_file_pass").ok());
  EXPECT_EQ(*edited->secrets, std::vector<std::string>{"pass"});
  EXPECT_EQ(edited->options.at("host"), "h2");

  // Only the host is given, so the password can come from nowhere but the copied connection.
  SaveRequest copy = form("sftp", {{"host", "h3"}});
  copy.copySecretsFrom = c->id;
  auto copied = saveConnection(copy);
  ASSERT_TRUE(copied.ok());
  EXPECT_EQ(*store::secret(copied->id, "pass"), "pw1");
  // An unknown source doesn't stop the save; the new connection just has no secrets.
  copy.copySecretsFrom = "0123456789ab";
  auto none = saveConnection(copy);
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->secrets);
}

TEST_F(Registry, OnlySavedConnectionsAreDeleted) {
  install("[r]\ntype = local\n");
  // These two are turned away by their ids before the store is asked, even though the remote
  // exists.
  for (const char* id : {"local", "rclone:r"}) {
    auto st = deleteConnection(id);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().message, "only connections saved in VantrelFS can be deleted here");
  }
  // This id isn't caught by the registry's own check, so the error comes from the store.
  EXPECT_EQ(deleteConnection("vantrel:minio").error().message, "no connection \"vantrel:minio\"");
  auto c = saveConnection(form("sftp", {{"host", "h"}, {"pass", "pw"}}));
  ASSERT_TRUE(c.ok());
  ASSERT_TRUE(deleteConnection(c->id).ok());
  // Deleting must also take away the section the library reads and the stored password, not just
  // the entry in the list.
  EXPECT_FALSE(rcfg::hasSection("vnt@" + c->id));
  EXPECT_FALSE(store::secret(c->id, "pass").ok());
}

// Adds a live SFTP server with one file and one folder, so that logins and listings are real. The
// served directory is declared before the peer and so outlives it.
class RegistryOverSFTP : public Registry {
 protected:
  TempDir served;
  std::unique_ptr<test::RclonePeer> peer;
  void SetUp() override {
    std::ofstream(served.path() + "/hello.txt") << "hello";
    std::filesystem::create_directories(served.path() + "/sub");
    peer = std::make_unique<test::RclonePeer>(
        test::RclonePeer::Options{"sftp", served.path(), "alice", "secretpw"});
    // A fatal assertion here keeps the test body from running against a server that didn't start.
    ASSERT_EQ(peer->error(), "");
  }
  // Without an id or a remote, the test has only these values to go on.
  TestRequest testForm(std::map<std::string, std::string> values) {
    TestRequest r;
    r.preset = "sftp";
    r.values = std::move(values);
    return r;
  }
};

TEST_F(RegistryOverSFTP, TestsFormsAndSavedConnections) {
  install("");
  auto ctx = Context::background();
  auto values = peer->settings();
  EXPECT_TRUE(testConnection(ctx, testForm(values)).ok());

  auto wrong = values;
  wrong["pass"] = "wrong";
  auto st = testConnection(ctx, testForm(wrong));
  ASSERT_FALSE(st.ok());
  // Only part of the message is compared, as the rest of the wording is the library's.
  EXPECT_NE(st.error().message.find("unable to authenticate"), std::string::npos)
      << st.error().message;

  auto root = testForm(values);
  root.root = "/hello.txt";  // a file: its folder is listed
  EXPECT_TRUE(testConnection(ctx, root).ok());
  // A missing folder isn't mistaken for a file, so its failure isn't softened by listing the
  // parent.
  root.root = "nope/deeper";
  EXPECT_FALSE(testConnection(ctx, root).ok());

  // A saved connection: the form starts from its stored values, secrets included.
  SaveRequest save = form("sftp", values, "Peer");
  auto c = saveConnection(save);
  ASSERT_TRUE(c.ok()) << c.error().message;
  // The host and port are absent and the password is empty, so the login works only if the stored
  // values fill them in.
  TestRequest edit = testForm({{"pass", ""}, {"user", "alice"}});
  edit.id = c->id;
  EXPECT_TRUE(testConnection(ctx, edit).ok());
  // Clearing wins over the stored password, which leaves nothing to log in with.
  edit.clearSecrets = {"pass"};
  EXPECT_FALSE(testConnection(ctx, edit).ok());

  // Only the connection is named; the preset, root and values all have to come from the store.
  TestRequest asIs;
  asIs.connection = c->id;
  EXPECT_TRUE(testConnection(ctx, asIs).ok());
}

TEST_F(RegistryOverSFTP, AMissingKnownHostsFileSaysWhatToDo) {
  install("");
  TempDir home;
  // Points "~" at an empty directory, so the file is sure to be missing whatever the real home
  // holds.
  ScopedEnv env("HOME", home.path());
  auto values = peer->settings();
  values["known_hosts_file"] = "~/.ssh/known_hosts";
  auto st = testConnection(Context::background(), testForm(values));
  ASSERT_FALSE(st.ok());
  // The message has to show the expanded path, not the "~" that was typed.
  EXPECT_EQ(st.error().message, "no known hosts file at " + home.path() +
                                    "/.ssh/known_hosts: connect once with ssh, or clear the field "
                                    "to skip the host key check");
}

TEST_F(RegistryOverSFTP, ASavedConnectionWorksThroughTheLibraryAtOnce) {
  auto values = peer->settings();
  // rclone.conf holds passwords in obscured form, so the plain one can't be written there.
  auto obscured = rcfg::obscure(values["pass"]);
  install("[peer]\ntype = sftp\nhost = 127.0.0.1\nport = " + values["port"] +
          "\nuser = alice\npass = " + *obscured + "\n");
  auto c = saveConnection(form("sftp", values, "Peer"));
  ASSERT_TRUE(c.ok()) << c.error().message;
  EXPECT_EQ(*store::secret(c->id, "pass"), "secretpw");
  EXPECT_EQ(slurp(root.path() + "/connections.json").find("secretpw"), std::string::npos);

  // The same server is reached once as a saved connection and once as a remote, and both must give
  // the same listing without a restart in between.
  for (const std::string id : {c->id, std::string("rclone:peer")}) {
    auto r = rootFs(Context::background(), id);
    ASSERT_TRUE(r.ok()) << id << ": " << r.error().message;
    auto listing = library::Rclone::shared().call(Context::background(), "operations/list",
                                                  {{"fs", r->fs}, {"remote", ""}});
    ASSERT_TRUE(listing.ok()) << listing.error().message;
    std::vector<std::string> names;
    for (const auto& e : (*listing)["list"]) names.push_back(e["Name"]);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"hello.txt", "sub"})) << id;
  }

  TestRequest remote;
  remote.rcloneRemote = "peer";
  EXPECT_TRUE(testConnection(Context::background(), remote).ok());
  // Only the user changes while the remote still supplies its password, so the refusal shows that
  // the form's value reached the login.
  remote.values = {{"user", "mallory"}};
  EXPECT_FALSE(testConnection(Context::background(), remote).ok());
}

// The same with the desktop keyring (run by the "keyring" test on a private session bus).
class KeyringRegistry : public RegistryOverSFTP {
 protected:
  // A derived class's members are built after the base's, so this sets the variable again after
  // noKeyring has.
  ScopedEnv useKeyring{"VANTRELFS_NO_KEYCHAIN", ""};
  void SetUp() override {
    const char* on = std::getenv("VANTRELFS_TEST_KEYRING");
    // The skip returns from SetUp before the peer is started, and the test body doesn't run.
    if (!on || std::string(on) != "1")
      GTEST_SKIP() << "set VANTRELFS_TEST_KEYRING=1 to use the real keyring";
    RegistryOverSFTP::SetUp();
  }
};

TEST_F(KeyringRegistry, PasswordLivesInTheKeyringAndReachesTheLibrary) {
  install("");
  auto c = saveConnection(form("sftp", peer->settings(), "Peer"));
  ASSERT_TRUE(c.ok()) << c.error().message;
  // Asks the keychain directly, because store::secret wouldn't tell where the password is kept.
  EXPECT_EQ(*store::keychainGet(store::secretAccount(c->id, "pass")), "secretpw");
  EXPECT_EQ(slurp(root.path() + "/connections.json").find("secretpw"), std::string::npos);
  TestRequest asIs;
  asIs.connection = c->id;
  EXPECT_TRUE(testConnection(Context::background(), asIs).ok());
  ASSERT_TRUE(deleteConnection(c->id).ok());
  // Deleting the connection has to remove the keychain entry too, or the password would outlive
  // it.
  EXPECT_FALSE(store::keychainGet(store::secretAccount(c->id, "pass")).ok());
}

}  // namespace
}  // namespace vfs::engine
