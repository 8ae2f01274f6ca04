// The configuration overlay and its mirror in the library child.
#include "rcfg/storage.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "engine/connections/resolve.h"
#include "library/rclone.h"
#include "rcfg/conffile.h"
#include "rcfg/obscure.h"
#include "store/connections.h"
#include "store/secrets.h"
#include "testsupport/run.h"

namespace vfs::rcfg {
namespace {

using test::ScopedEnv;
using test::TempDir;

// A failed call is recorded but doesn't stop the test: the caller gets a null document and goes
// on, so one broken call can bring further failures after it.
Json call(const std::string& method, const Json& params = Json::object()) {
  auto r = library::Rclone::shared().call(Context::background(), method, params);
  EXPECT_TRUE(r.ok()) << method << ": " << (r.ok() ? "" : r.error().message);
  return r.ok() ? *r : Json();
}

// Lists the root of `fs`, which needs its trailing colon when it is a remote's name. Names come in
// the order the library returns them; the folders listed here hold one file each, so no sorting is
// needed.
std::vector<std::string> listNames(const std::string& fs) {
  std::vector<std::string> out;
  Json listing = call("operations/list", {{"fs", fs}, {"remote", ""}});
  for (const auto& e : listing["list"]) out.push_back(e["Name"]);
  return out;
}

using test::slurp;

class Overlay : public ::testing::Test {
 protected:
  // Declared first because the members below read root.path() while they are initialised, and
  // members are initialised in declaration order. Destruction runs the other way, so the directory
  // outlives them.
  TempDir root;
  ScopedEnv rootEnv{"VANTRELFS_ROOT", root.path()};
  ScopedEnv noKeyring{"VANTRELFS_NO_KEYCHAIN", "1"};
  ScopedEnv noPass{"RCLONE_CONFIG_PASS", ""};
  std::string conf = root.path() + "/rclone.conf";

  // The temporary stream closes at the end of its statement, so the text is on disk before
  // reload() reads it. The qualifier on the inner call is needed, since this method hides the
  // namespace's function. A failed assertion leaves only this helper, not the test calling it.
  void install(const std::string& text) {
    std::ofstream(conf) << text;
    rcfg::install(conf);
    ASSERT_TRUE(reload().ok());
  }
  // Every file holds its own name as content, and the returned path serves as the target of an
  // alias remote.
  std::string folder(const std::string& name, const std::vector<std::string>& files) {
    std::string p = root.path() + "/" + name;
    std::filesystem::create_directories(p);
    for (const auto& f : files) std::ofstream(p + "/" + f) << f;
    return p;
  }
  // Reloads after saving so that the lookups that follow see the connection's section. When saving
  // fails, the caller gets an empty connection, whose id is no use for a section name. It hides
  // the namespace's save(), hence rcfg::save() in the tests.
  store::Connection save(store::Connection c,
                         const std::map<std::string, std::string>& secrets = {}) {
    auto saved = store::saveConnection(std::move(c), secrets);
    EXPECT_TRUE(saved.ok()) << (saved.ok() ? "" : saved.error().message);
    EXPECT_TRUE(reload().ok());
    return saved.ok() ? *saved : store::Connection{};
  }
};

TEST_F(Overlay, SavedSectionsHideEngineKeysAndObscureOnlyPasswords) {
  install("");
  // Two of these options and one of the secrets are meant for the engine alone: of everything
  // given here, only host and pass may reach the section, next to its type.
  auto sftp = save({"",
                    "Box",
                    "sftp",
                    "sftp",
                    {{"host", "h"}, {"garage_admin_url", "http://g"}, {"keys_from_token", "true"}}},
                   {{"pass", "s3cret"}, {"cloudflare_api_token", "tok"}});
  auto s3 = save({"", "Bucket", "s3", "s3", {{"provider", "AWS"}, {"access_key_id", "AK"}}},
                 {{"secret_access_key", "SK"}});

  std::string box = "vnt@" + sftp.id;
  auto pass = getValue(box, "pass");
  ASSERT_TRUE(pass);
  // Obscured text differs from the password yet reveals back to it, whereas the secret_access_key
  // of the other connection is expected exactly as it was given.
  EXPECT_NE(*pass, "s3cret");
  EXPECT_EQ(*reveal(*pass), "s3cret");
  EXPECT_EQ(getValue("vnt@" + s3.id, "secret_access_key"), "SK");
  EXPECT_EQ(getValue(box, "type"), "sftp");
  auto keys = sectionKeys(box);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"host", "pass", "type"}));
  EXPECT_TRUE(hasSection(box));
  EXPECT_FALSE(hasSection("vnt@000000000000"));

  // The child holds the same values under its own name for the section.
  Json dump = call("config/dump");
  Json mirrored = dump[childName(box)];
  Json expected = Json::object();  // the library lists keys in order
  expected["host"] = "h";
  // Compares with the obscured text read above instead of obscuring the password again, because
  // rclone's obscuring is salted and a second run gives other text.
  expected["pass"] = *pass;
  expected["type"] = "sftp";
  EXPECT_EQ(mirrored, expected);
  for (auto it = dump.begin(); it != dump.end(); ++it)
    EXPECT_EQ(it.key().find('@'), std::string::npos);
}

// The name in the child stands for the section's values: equal values keep it, a changed value
// replaces it, and the section under the old name is removed.
TEST_F(Overlay, AChangedConnectionReachesTheChildUnderANewName) {
  install("");
  std::string a = folder("a", {"in-a"}), b = folder("b", {"in-b"});
  auto c = save({"", "Alias", "custom", "alias", {{"remote", a}}});
  std::string section = "vnt@" + c.id;
  std::string first = childName(section);
  EXPECT_EQ(listNames(first + ":"), std::vector<std::string>{"in-a"});

  save(c);  // the same values again: nothing changes for the library
  EXPECT_EQ(childName(section), first);

  c.options["remote"] = b;
  save(c);
  std::string second = childName(section);
  EXPECT_NE(second, first);
  EXPECT_EQ(listNames(second + ":"), std::vector<std::string>{"in-b"});
  EXPECT_FALSE(call("config/dump").contains(first));

  // The same password obscured again is still the same value.
  auto p = save({"", "P", "sftp", "sftp", {{"host", "h"}}}, {{"pass", "pw"}});
  std::string pname = childName("vnt@" + p.id);
  // This load may obscure "pw" into different text, so the name must not depend on that text.
  ASSERT_TRUE(reload().ok());
  EXPECT_EQ(childName("vnt@" + p.id), pname);
}

TEST_F(Overlay, AChangedRemoteOfRcloneConfIsOpenedAfresh) {
  std::string a = folder("a", {"in-a"}), b = folder("b", {"in-b"});
  install("[pics]\ntype = alias\nremote = " + a + "\n\n[via]\ntype = alias\nremote = pics:\n");
  EXPECT_EQ(childName("pics"), "pics");
  // Listing before the change makes the library open via, and pics through it, so a stale remote
  // would show up in the second listing.
  EXPECT_EQ(listNames("via:"), std::vector<std::string>{"in-a"});
  uint64_t epoch = cacheEpoch();
  std::ofstream(conf) << "[pics]\ntype = alias\nremote = " << b
                      << "\n\n[via]\ntype = alias\nremote = pics:\n";
  ASSERT_TRUE(reload().ok());
  // The name pics stays the same here, unlike that of a saved connection, so the change shows in a
  // higher epoch instead.
  EXPECT_GT(cacheEpoch(), epoch);
  EXPECT_EQ(listNames("via:"),
            std::vector<std::string>{"in-b"});  // through the remote that names it
  EXPECT_EQ(listNames("pics:"), std::vector<std::string>{"in-b"});
}

TEST_F(Overlay, ARemoteNameTheLibraryRefusesStillWorks) {
  std::string a = folder("a", {"in-a"});
  install("[pics+old]\ntype = alias\nremote = " + a +
          "\n\n[via]\ntype = alias\nremote = pics+old:\n");
  std::string child = childName("pics+old");
  // rfind with position 0 tests for a prefix: "pics+old" becomes "pics_old_" plus an ending the
  // test leaves open.
  EXPECT_EQ(child.rfind("pics_old_", 0), 0u) << child;
  EXPECT_EQ(listNames(child + ":"), std::vector<std::string>{"in-a"});
  // The text of via still says pics+old:, so this passes only if the reference is carried over to
  // the child's name too.
  EXPECT_EQ(listNames("via:"), std::vector<std::string>{"in-a"});
  auto r = engine::rootFs(Context::background(), "rclone:pics+old");
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->fs, child + ":");
}

TEST_F(Overlay, RcloneConfStates) {
  install("[b]\ntype = local\n\n[a]\ntype = alias\nremote = b:/x\n\n[n]\nhost = x\n");
  EXPECT_EQ(rcloneConfState(), "ok");
  EXPECT_EQ(configPath(), conf);
  auto remotes = rcloneRemotes();
  ASSERT_EQ(remotes.size(), 3u);
  // The file has the order b, a, n, but a is expected first; n has no type line and is still
  // listed, with an empty type.
  EXPECT_EQ(remotes[0].name, "a");
  EXPECT_EQ(remotes[0].type, "alias");
  EXPECT_EQ(remotes[2].name, "n");
  EXPECT_EQ(remotes[2].type, "");

  std::filesystem::remove(conf);
  ASSERT_TRUE(reload().ok());
  EXPECT_EQ(rcloneConfState(), "missing");
  EXPECT_TRUE(rcloneRemotes().empty());

  std::ofstream(conf) << "[x]\ngarbage\n";
  // An unreadable file doesn't fail the load; the reason appears in the state, and the save below
  // must leave the file's bytes alone.
  ASSERT_TRUE(reload().ok());
  EXPECT_EQ(rcloneConfState(), "could not parse line: garbage");
  EXPECT_TRUE(rcfg::save().ok());
  EXPECT_EQ(slurp(conf), "[x]\ngarbage\n");
}

TEST_F(Overlay, EncryptedRcloneConfNeedsItsPassword) {
  ConfFileStore enc;
  enc.path = conf;
  enc.password = "pw";
  enc.data.set("nas", "type", "local");
  ASSERT_TRUE(enc.save().ok());
  std::string bytes = slurp(conf);
  auto saved = store::saveConnection({"", "Mine", "custom", "local"}, {});
  ASSERT_TRUE(saved.ok());

  rcfg::install(conf);
  ASSERT_TRUE(reload().ok());
  EXPECT_EQ(rcloneConfState(), "encrypted");
  // Without the password the nas remote stays out of the list, while the saved connection is still
  // served.
  EXPECT_EQ(sectionList(), std::vector<std::string>{"vnt@" + saved->id});
  EXPECT_TRUE(rcfg::save().ok());
  EXPECT_EQ(slurp(conf), bytes);  // nothing written

  // Overrides the fixture's value until the test ends, so the next reload can decrypt the file.
  ScopedEnv pass("RCLONE_CONFIG_PASS", "pw");
  ASSERT_TRUE(reload().ok());
  EXPECT_EQ(rcloneConfState(), "ok");
  EXPECT_EQ(rcloneRemotes().size(), 1u);
  ASSERT_TRUE(rcfg::save().ok());
  EXPECT_NE(slurp(conf).find("RCLONE_ENCRYPT_V0:"), std::string::npos);  // still encrypted
}

TEST_F(Overlay, ValuesTheLibraryWritesBackGoWhereTheyCameFrom) {
  install("[drive]\ntype = alias\nremote = /tmp\n");
  auto c = save({"", "Box", "sftp", "sftp", {{"host", "h"}}}, {{"pass", "old"}});
  std::string section = "vnt@" + c.id;
  std::string child = childName(section);
  ASSERT_FALSE(child.empty());

  // What a backend does when it refreshes its credentials.
  auto newPass = obscure("new");
  // The password is already obscured, so noObscure keeps the library from obscuring it a second
  // time.
  call("config/update", {{"name", child},
                         {"parameters", {{"pass", *newPass}, {"token", "t2"}}},
                         {"opt", {{"nonInteractive", true}, {"noObscure", true}}}});
  call("config/update", {{"name", "drive"},
                         {"parameters", {{"token", "rt"}}},
                         {"opt", {{"nonInteractive", true}, {"noObscure", true}}}});
  ASSERT_TRUE(collectWriteBacks(Context::background()).ok());

  EXPECT_EQ(*store::secret(c.id, "pass"), "new");  // a secret, revealed into the keyring
  auto stored = store::getConnection(c.id);
  EXPECT_EQ(stored->options["token"], "t2");  // not a secret: an option of the connection
  EXPECT_EQ(slurp(root.path() + "/connections.json").find("new"), std::string::npos);
  EXPECT_NE(slurp(conf).find("token = rt"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat((conf + ".vantrelfs-backup").c_str(), &st), 0);
  // The mask drops the file type bits; the backup must be readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Nothing moved for the library: the section keeps its name, and a new load agrees.
  EXPECT_EQ(childName(section), child);
  ASSERT_TRUE(reload().ok());
  EXPECT_EQ(getValue(section, "token"), "t2");
  EXPECT_EQ(childName(section), child);
}

TEST_F(Overlay, SiblingSectionsAndARestartedChild) {
  install("[r]\ntype = alias\nremote = " + folder("r", {"in-r"}) + "\n");
  std::string x = folder("x", {"in-x"});
  // Extra sections live beside the saved ones: they are readable through getValue, and setting
  // equal values again keeps the child's name.
  setExtra("vantrel@minio", {{"type", "alias"}, {"remote", x}});
  std::string name = childName("vantrel@minio");
  EXPECT_EQ(name.rfind("vantrel_minio_", 0), 0u) << name;
  setExtra("vantrel@minio", {{"type", "alias"}, {"remote", x}});
  EXPECT_EQ(childName("vantrel@minio"), name);
  EXPECT_EQ(getValue("vantrel@minio", "remote"), x);
  EXPECT_FALSE(deleteKey("vantrel@minio", "remote"));  // never among the saved sections
  // Remotes from rclone.conf can't be removed this way, so r must still be there afterwards.
  deleteSection("r");
  EXPECT_TRUE(hasSection("r"));

  library::Rclone::shared().stop();  // a new child gets every section again
  // Uses the name obtained before the stop, so the new child must receive the section under the
  // same name.
  EXPECT_EQ(listNames(name + ":"), std::vector<std::string>{"in-x"});
  EXPECT_EQ(listNames("r:"), std::vector<std::string>{"in-r"});
}

}  // namespace
}  // namespace vfs::rcfg
