// rclone.conf remotes as connections: how they show, and editing, renaming, deleting, importing.
#include "engine/connections/rcloneremotes.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "rcfg/edit.h"
#include "rcfg/obscure.h"
#include "rcfg/storage.h"
#include "store/files.h"
#include "store/secrets.h"
#include "testsupport/run.h"

namespace vfs::engine {
namespace {

using test::ScopedEnv;
using test::TempDir;

using test::slurp;

// Compared in full, so save, delete and import must all refuse with the same message.
const char* kSwitchOff =
    "editing rclone.conf is turned off; turn it on in VantrelFS settings, or import the remote "
    "into VantrelFS to edit it there";

TEST(RemotePresets, ByTypeAndProvider) {
  struct {
    std::string type, provider, preset;
  } cases[] = {{"s3", "Cloudflare", "r2"},
               {"s3", "cloudflare", "s3"},
               {"s3", "", "s3"},
               {"sftp", "", "sftp"},
               {"b2", "", "b2"},
               {"azureblob", "", "azureblob"},
               {"google cloud storage", "", "gcs"},
               {"crypt", "", "custom"},
               {"", "", "custom"}};
  for (const auto& c : cases) {
    std::map<std::string, std::string> v;
    // An empty provider in the table stands for a remote without that key, not for one with an
    // empty value.
    if (!c.provider.empty()) v["provider"] = c.provider;
    EXPECT_EQ(presetForRemote(c.type, v), c.preset) << c.type << " " << c.provider;
  }
}

// Gives each test its own root and an rclone.conf with four remotes. The aliases form a chain,
// deep to view to nas, for the checks on references and cascades; cf is the one that resolves to
// the "r2" preset.
class Remotes : public ::testing::Test {
 protected:
  // Declared first because the members below are initialised in order and use its path.
  TempDir root;
  ScopedEnv rootEnv{"VANTRELFS_ROOT", root.path()};
  ScopedEnv noKeyring{"VANTRELFS_NO_KEYCHAIN", "1"};
  std::string conf = root.path() + "/rclone.conf";
  // Kept as a member so that a test can check that the stored password is still this very string.
  std::string pass = *rcfg::obscure("pw");

  void SetUp() override {
    std::ofstream(conf) << "[nas]\ntype = sftp\nhost = h\nuser = u\npass = " << pass
                        << "\n\n[cf]\ntype = s3\nprovider = Cloudflare\naccess_key_id = "
                           "AK\nsecret_access_key = SK\n\n"
                        << "[view]\ntype = alias\nremote = nas:photos\n\n[deep]\ntype = "
                           "alias\nremote = view:2024\n";
    rcfg::install(conf);
    ASSERT_TRUE(rcfg::reload().ok());
  }
  // Until a test calls this with true, editing is off; the refusals checked at the start of
  // several tests rely on that.
  void editing(bool on) { ASSERT_TRUE(store::saveSettings({on, false}).ok()); }
};

TEST_F(Remotes, ShowsAsAPresetWithSecretsByName) {
  auto item = rcloneItem("nas", "sftp", rcfg::usedBy());
  EXPECT_EQ(item.id, "rclone:nas");
  EXPECT_EQ(item.preset, "sftp");
  EXPECT_EQ(item.options, (std::map<std::string, std::string>{{"host", "h"}, {"user", "u"}}));
  EXPECT_EQ(item.secrets, std::vector<std::string>{"pass"});
  // Only direct users are listed: deep refers to view, so it doesn't appear here.
  EXPECT_EQ(item.usedBy, std::vector<std::string>{"view"});
  EXPECT_TRUE(item.supported);
  EXPECT_FALSE(item.editable);
  // A name that isn't in rclone.conf gives a bare item instead of an error.
  auto missing = rcloneItem("gone", "sftp", {});
  EXPECT_EQ(missing.preset, "");
  EXPECT_TRUE(missing.options.empty());
}

TEST_F(Remotes, EditsNeedTheSwitchButATokenDoesNot) {
  // One differing value, "v" for the stored "u", is enough to need the switch.
  RcloneSaveRequest req{"nas", "", "", {{"user", "v"}}, {}};
  EXPECT_EQ(saveRcloneRemote(req).error().message, kSwitchOff);
  // Each field takes a different way to "no change": " u " is trimmed to "u", "pw" equals the
  // revealed password, "h" matches as it is, and a newName equal to the name is no rename.
  RcloneSaveRequest same{"nas", "nas", "", {{"user", " u "}, {"pass", "pw"}, {"host", "h"}}, {}};
  EXPECT_TRUE(saveRcloneRemote(same).ok());  // the values it already holds: no change

  std::string before = slurp(conf);
  // Editing is still off here. The token is skipped when changes are collected, so the switch
  // isn't asked for, and it is stored trimmed as "tok".
  RcloneSaveRequest token{"cf", "", rcfg::version(), {{"cloudflare_api_token", " tok "}}, {}};
  auto item = saveRcloneRemote(token);
  ASSERT_TRUE(item.ok()) << item.error().message;
  EXPECT_EQ(*store::secret("rclone:cf", "cloudflare_api_token"), "tok");
  EXPECT_NE(std::find(item->secrets.begin(), item->secrets.end(), "cloudflare_api_token"),
            item->secrets.end());
  EXPECT_EQ(slurp(conf), before);  // rewritten as it was
  EXPECT_TRUE(std::filesystem::exists(conf + ".vantrelfs-backup"));

  editing(true);
  // Covers the four outcomes in one save: user is changed, host is deleted, pass is kept because
  // an empty secret means no change, and port is added.
  RcloneSaveRequest edit{"nas",
                         "",
                         rcfg::version(),
                         {{"user", "v"}, {"host", ""}, {"pass", ""}, {"port", "2222"}},
                         {}};
  auto edited = saveRcloneRemote(edit);
  ASSERT_TRUE(edited.ok()) << edited.error().message;
  auto values = *rcfg::remoteValues("nas");
  EXPECT_EQ(values["user"], "v");
  EXPECT_EQ(values["port"], "2222");
  EXPECT_EQ(values.count("host"), 0u);  // a plain field left empty goes
  EXPECT_EQ(values["pass"], pass);      // a secret left empty stays

  // nas has no key_file_pass, so this also checks that clearing a secret that isn't set does no
  // harm.
  RcloneSaveRequest newPass{"nas", "", "", {{"pass", "new"}}, {"key_file_pass"}};
  ASSERT_TRUE(saveRcloneRemote(newPass).ok());
  EXPECT_EQ(*rcfg::reveal(rcfg::remoteValues("nas")->at("pass")), "new");  // obscured in the file
}

TEST_F(Remotes, RenameCarriesTheTokenAndTheReferences) {
  editing(true);
  // nas is an sftp remote: a rename moves the token whatever the remote's type.
  ASSERT_TRUE(store::setSecret("rclone:nas", "cloudflare_api_token", "tok").ok());
  std::string version = rcfg::version();
  RcloneSaveRequest req{"nas", " box ", version, {}, {}};
  auto item = saveRcloneRemote(req);
  ASSERT_TRUE(item.ok()) << item.error().message;
  EXPECT_EQ(item->id, "rclone:box");
  EXPECT_EQ(item->usedBy, std::vector<std::string>{"view"});
  // Only the remote's name in the reference is replaced; the path after the colon stays.
  EXPECT_EQ(rcfg::getValue("view", "remote"), "box:photos");
  EXPECT_EQ(*store::secret("rclone:box", "cloudflare_api_token"), "tok");
  EXPECT_FALSE(store::secret("rclone:nas", "cloudflare_api_token").ok());

  // This version was accepted by the rename above, which changed the file, so using it a second
  // time must be refused.
  RcloneSaveRequest stale{"box", "nas", version, {}, {}};
  EXPECT_EQ(saveRcloneRemote(stale).error().message, rcfg::kChangedOutside);
}

TEST_F(Remotes, DeleteCascadesWithTheirTokens) {
  // nas is also in use by view, but with cascade on that is no obstacle, so only the switch can
  // refuse this.
  EXPECT_EQ(deleteRcloneRemote("nas", "", true).error().message, kSwitchOff);
  editing(true);
  // The token belongs to view and not to the remote named in the call, which shows that the
  // cascade cleans up after dependents too.
  ASSERT_TRUE(store::setSecret("rclone:view", "cloudflare_api_token", "t").ok());
  EXPECT_EQ(deleteRcloneRemote("nas", "", false).error().message,
            "nas is used by view; delete those too, or change them first");
  auto deleted = deleteRcloneRemote("nas", "", true);
  ASSERT_TRUE(deleted.ok()) << deleted.error().message;
  // deep uses nas only through view, so the cascade has to follow the whole chain. The named
  // remote comes first.
  EXPECT_EQ(*deleted, (std::vector<std::string>{"nas", "view", "deep"}));
  EXPECT_FALSE(store::secret("rclone:view", "cloudflare_api_token").ok());
}

TEST_F(Remotes, ImportKeepsThePasswordInTheKeyring) {
  // Two reasons to refuse apply here, the switch and the use by view; the switch is checked first.
  auto refused = importRemote("nas", "", true);
  EXPECT_EQ(refused.error().message, kSwitchOff);
  editing(true);
  EXPECT_EQ(importRemote("nas", "", true).error().message,
            "nas is used by view; delete those too, or change them first");
  EXPECT_TRUE(store::connections()->empty());  // refused before anything was saved

  // Without removal, being used by view doesn't matter, and nas stays in rclone.conf.
  auto c = importRemote("nas", rcfg::version(), false);
  ASSERT_TRUE(c.ok()) << c.error().message;
  EXPECT_EQ(c->name, "nas");
  EXPECT_EQ(c->preset, "sftp");
  EXPECT_EQ(c->options, (std::map<std::string, std::string>{{"host", "h"}, {"user", "u"}}));
  // The secret store holds the revealed password, not the obscured form from the file.
  EXPECT_EQ(*store::secret(c->id, "pass"), "pw");
  EXPECT_TRUE(rcfg::hasSection("nas"));

  // Nothing refers to deep, so it can be removed. Its own section goes, and one named after the
  // new connection's id is there instead.
  auto moved = importRemote("deep", "", true);
  ASSERT_TRUE(moved.ok()) << moved.error().message;
  EXPECT_FALSE(rcfg::hasSection("deep"));
  EXPECT_TRUE(rcfg::hasSection("vnt@" + moved->id));

  // Works on nas because its import above left the remote in place.
  auto test = rcloneTestValues("nas");
  ASSERT_TRUE(test.ok());
  EXPECT_EQ(test->type, "sftp");
  EXPECT_EQ(test->values.at("pass"), "pw");
}

}  // namespace
}  // namespace vfs::engine
