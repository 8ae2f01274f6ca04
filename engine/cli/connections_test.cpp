// Connections from a terminal and through `serve`, as a new user meets them: rclone.conf remotes of
// an SFTP and an S3 peer, a form tested and saved, a remote renamed, an endpoint matched.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/json.h"
#include "rcfg/obscure.h"
#include "testsupport/peers.h"
#include "testsupport/s3peers.h"
#include "testsupport/run.h"
#include "testsupport/serve.h"

namespace vfs::test {
namespace {

using test::slurp;

// Keeps rclone.conf beside the engine's data folder, which is the "data" subfolder, so that the
// engine's own files and the user's configuration are told apart. Each test writes its own
// rclone.conf to conf, and both run and the serve session find it through env().
class ConnectionsCommand : public ::testing::Test {
 protected:
  TempDir root, served;
  // Initialized from root, so it has to be declared after it.
  std::string conf = root.path() + "/rclone.conf";
  std::map<std::string, std::string> env() const {
    return {{"VANTRELFS_ROOT", root.path() + "/data"},
            {"VANTRELFS_NO_KEYCHAIN", "1"},
            {"VANTRELFS_RCLONE_CONFIG", conf},
            {"RCLONE_CONFIG_PASS", ""}};
  }
  RunResult run(const std::vector<std::string>& args) { return runEngine(args, "", env()); }
};

TEST_F(ConnectionsCommand, ListsInColumnsAndReportsAnUnreadableRcloneConf) {
  // The second remote has a type that no backend offers. It must still be listed, with a note, and
  // not make the command fail.
  std::ofstream(conf) << "[peer-sftp]\ntype = sftp\nhost = h\n\n[odd]\ntype = nosuch\n";
  auto r = run({"connections"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Remotes come sorted by name, not in file order. Each column is as wide as its longest cell
  // plus two spaces: "rclone:peer-sftp" has 16 characters, so NAME starts at offset 18.
  EXPECT_EQ(r.out,
            "ID                NAME           TYPE    FROM\n"
            "local             This Computer  local   local\n"
            "rclone:odd        odd            nosuch  rclone (backend not available)\n"
            "rclone:peer-sftp  peer-sftp      sftp    rclone\n");

  auto json = run({"conns", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  Json list = Json::parse(json.out);
  EXPECT_EQ(list["connections"].size(), 3u);
  EXPECT_EQ(list["rcloneConf"], "ok");
  EXPECT_EQ(list["rclonePath"], conf);

  // A missing file is no failure: the command still succeeds, lists this computer, and adds the
  // state of the file after a blank line.
  std::filesystem::remove(conf);
  r = run({"connections"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "ID     NAME           TYPE   FROM\nlocal  This Computer  local  local\n\nrclone.conf (" +
          conf + "): missing\n");
}

TEST_F(ConnectionsCommand, FromFormToSavedConnectionToEditedRemotes) {
  std::ofstream(served.path() + "/hello.txt") << "hello";
  RclonePeer sftp({"sftp", served.path(), "alice", "secretpw"});
  ASSERT_EQ(sftp.error(), "");
  MotoServer moto;
  ASSERT_EQ(moto.error(), "");
  auto values = sftp.settings();
  // The port is taken from the running peer. The alias "pics" refers to peer-sftp by name, which
  // is what the rename further down has to find and update.
  std::ofstream(conf) << "[peer-sftp]\ntype = sftp\nhost = 127.0.0.1\nport = " << values["port"]
                      << "\nuser = alice\npass = " << *rcfg::obscure("secretpw") << "\n\n"
                      << "[peer-s3]\ntype = s3\nprovider = Other\nendpoint = " << moto.endpoint()
                      << "\naccess_key_id = k\nsecret_access_key = s\n\n"
                      << "[pics]\ntype = alias\nremote = peer-sftp:photos\n";

  // The list: this computer, then the remotes by name.
  auto list = Json::parse(run({"--json", "connections"}).out);
  std::vector<std::string> ids;
  for (const auto& c : list["connections"]) ids.push_back(c["id"]);
  // The S3 remote comes before the SFTP one although the file has them the other way round.
  EXPECT_EQ(ids, (std::vector<std::string>{"local", "rclone:peer-s3", "rclone:peer-sftp",
                                           "rclone:pics"}));
  EXPECT_EQ(list["connections"][0]["name"], "This Computer");
  // Identifies the content of rclone.conf as just loaded. Saves below send it back, so nothing may
  // write the file between here and the rename.
  std::string version = list["rcloneVersion"];

  // A form is tried before it is saved; the library's own words on a wrong password.
  Json form = {{"preset", "sftp"}, {"name", "Peer"}, {"values", values}};
  auto ok = run({"call", "connections.test", dumpCompact(form)});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(Json::parse(ok.out), Json::parse(R"({"ok":true})"));
  // Works on a copy, because the form with the right password is saved later.
  Json wrong = form;
  wrong["values"]["pass"] = "nope";
  auto bad = run({"call", "connections.test", dumpCompact(wrong)});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("unable to authenticate"), std::string::npos) << bad.err;

  // Saved, then used in the same engine, whose keyring holds the password.
  {
    // The block ends the session before the files are read at the bottom. Saving and testing share
    // one engine, since another would not hold the password.
    ServeSession s(env());
    ASSERT_TRUE(s.started());
    s.send(1, "connections.save", form);
    auto saved = s.reply(1, std::chrono::seconds(30));
    ASSERT_TRUE(saved && saved->contains("result")) << (saved ? saved->dump() : "no reply");
    std::string id = (*saved)["result"]["id"];
    // The reply names the fields that hold secrets, never their values.
    EXPECT_EQ((*saved)["result"]["secrets"], Json::parse(R"(["pass"])"));
    s.send(2, "connections.test", {{"connection", id}});
    auto tested = s.reply(2, std::chrono::seconds(30));
    ASSERT_TRUE(tested);
    EXPECT_EQ((*tested)["result"], Json::parse(R"({"ok":true})")) << tested->dump();
    // The password may not reach the saved file in plain text.
    EXPECT_EQ(slurp(root.path() + "/data/connections.json").find("secretpw"), std::string::npos);

    // Renaming a remote waits for the switch.
    Json rename = {{"name", "peer-sftp"}, {"newName", "nas"}, {"version", version}};
    // Sent twice, unchanged. The refusal leaves rclone.conf as it was, so the same version is
    // still valid once the switch is on.
    s.send(3, "rclone.save", rename);
    auto refused = s.reply(3, std::chrono::seconds(30));
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)["error"]["message"],
              "editing rclone.conf is turned off; turn it on in VantrelFS settings, or import the "
              "remote into "
              "VantrelFS to edit it there");
    s.send(4, "settings.set", {{"editRcloneConf", true}});
    ASSERT_TRUE(s.reply(4, std::chrono::seconds(30)));
    s.send(5, "rclone.save", rename);
    auto renamed = s.reply(5, std::chrono::seconds(30));
    ASSERT_TRUE(renamed && renamed->contains("result")) << (renamed ? renamed->dump() : "no reply");
    EXPECT_EQ((*renamed)["result"]["id"], "rclone:nas");
    // Lists the remotes that refer to the renamed one, here the alias.
    EXPECT_EQ((*renamed)["result"]["usedBy"], Json::parse(R"(["pics"])"));
    // The rename has rewritten rclone.conf, so the version loaded at the start is now out of date
    // and this save must be refused, not overwrite the newer file.
    s.send(6, "rclone.save",
           {{"name", "nas"}, {"values", {{"user", "bob"}}}, {"version", version}});
    auto stale = s.reply(6, std::chrono::seconds(30));
    ASSERT_TRUE(stale);
    EXPECT_EQ((*stale)["error"]["message"],
              "rclone.conf changed outside VantrelFS since this was loaded; reload and try again");

    // The same address in another spelling, with a scheme in capitals and a slash at the end, must
    // still find the remote. The port is whatever follows the last colon of the peer's endpoint.
    s.send(7, "connections.match",
           {{"kind", "s3"},
            {"endpoint",
             "HTTP://127.0.0.1:" + moto.endpoint().substr(moto.endpoint().rfind(':') + 1) + "/"}});
    auto matched = s.reply(7, std::chrono::seconds(30));
    ASSERT_TRUE(matched);
    EXPECT_EQ((*matched)["result"], Json::parse(R"(["rclone:peer-s3"])")) << matched->dump();
    // The address is right but the kind differs, so nothing matches; the result is then null, not
    // an empty list.
    s.send(8, "connections.match", {{"kind", "r2"}, {"endpoint", moto.endpoint()}});
    auto none = s.reply(8, std::chrono::seconds(30));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->contains("result") && (*none)["result"].is_null()) << none->dump();
  }
  std::string text = slurp(conf);
  EXPECT_NE(text.find("[nas]"), std::string::npos);
  // The alias was rewritten along with the section name; otherwise it would point to a remote that
  // no longer exists.
  EXPECT_NE(text.find("remote = nas:photos"), std::string::npos) << text;
  struct stat st {};
  ASSERT_EQ(::stat((conf + ".vantrelfs-backup").c_str(), &st), 0);
  // The mask leaves just the permission bits. The backup holds the remotes' credentials too, so
  // only its owner may read it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The old name shows that the backup was taken before the rename was written.
  EXPECT_NE(slurp(conf + ".vantrelfs-backup").find("[peer-sftp]"), std::string::npos);
}

}  // namespace
}  // namespace vfs::test
