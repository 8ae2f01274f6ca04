// Garage connections against the fake admin API and moto: "garage.call", the engine's own key made
// on save and kept on sibling clusters, the access sync before root listings, and the sibling
// applications' connections through stub tools.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "engine/browse/browse.h"
#include "engine/connections/registry.h"
#include "engine/methods/table.h"
#include "engine/providers/dodezazav.h"
#include "engine/providers/garage.h"
#include "engine/providers/vantrel.h"
#include "paths/paths.h"
#include "rcfg/storage.h"
#include "s3admin/bucket.h"
#include "store/connections.h"
#include "store/secrets.h"
#include "testsupport/garagefake.h"
#include "testsupport/motobucket.h"
#include "testsupport/s3peers.h"
#include "testsupport/run.h"

namespace vfs::engine {
namespace {

using test::FakeGarage;
using test::ScopedEnv;
using test::TempDir;

using test::slurp;

// The stream is a temporary, closed at the end of its statement, so the text is completely written
// before the file is made executable and can be run.
void writeFile(const std::string& path, const std::string& text, bool executable = false) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
  if (executable) ::chmod(path.c_str(), 0755);
}

// Gives each test its own root folder, environment and empty rclone configuration. The members
// depend on their order: root comes first because the variables below are built from its path, and
// it is destroyed last.
class GarageConnections : public ::testing::Test {
 protected:
  TempDir root;
  ScopedEnv rootEnv{"VANTRELFS_ROOT", root.path()};
  ScopedEnv noKeyring{"VANTRELFS_NO_KEYCHAIN", "1"};
  ScopedEnv vantrelHome{"VANTREL_HOME", root.path() + "/vantrel"};
  // Points at a tool that doesn't exist, so a DodezazAV installed on the machine can't add its
  // instances to the results. Tests that need the tool set the variable again for their own scope.
  ScopedEnv noDodezazav{"DODEZAZAV_CLI", root.path() + "/no-dodezazav"};
  Context ctx;

  void SetUp() override {
    // The file must exist before rcfg::install gets its path. The sibling caches are cleared
    // because they live as long as the process, not as long as the fixture.
    std::ofstream(root.path() + "/rclone.conf") << "";
    rcfg::install(root.path() + "/rclone.conf");
    forgetSiblingState();
  }

  // One RPC through the method table: the result, or {"error": message}.
  Json rpc(const std::string& method, const Json& params) {
    // An unknown method name makes at() throw, which fails the test instead of yielding an error
    // object.
    auto table = methods();
    auto r = table.at(method)(ctx, rpc::RawParams{true, params, ""});
    return r ? *r : Json{{"error", r.error().message}};
  }

  Result<store::Connection> saveGarage(const std::string& endpoint, const std::string& adminURL,
                                       const std::string& token) {
    SaveRequest r;
    r.name = "Cluster";
    r.preset = "garage";
    // No access_key_id is given, which is what makes the save create the engine's own Garage key.
    r.values = {{"endpoint", endpoint},
                {"region", "garage"},
                {"garage_admin_url", adminURL},
                {"garage_admin_token", token}};
    return saveConnection(r);
  }
};

// Covers the ways to have no admin API: the local disk, an rclone remote and a saved connection
// without an admin address. An id that isn't stored must give a different error.
TEST_F(GarageConnections, ConnectionsWithoutAnAdminAPI) {
  SaveRequest disk;
  disk.name = "Disk";
  disk.preset = "custom";
  disk.backend = "local";
  auto saved = saveConnection(disk);
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  for (const std::string& id : {std::string("local"), std::string("rclone:nas"), saved->id}) {
    Json r = rpc("garage.call", {{"connection", id}, {"endpoint", "ListBuckets"}});
    EXPECT_EQ(r, (Json{{"error", "this connection has no Garage admin API"}})) << id;
  }
  EXPECT_EQ(rpc("garage.call", {{"connection", "0123456789ab"}, {"endpoint", "ListBuckets"}}),
            (Json{{"error", "no connection \"0123456789ab\""}}));
}

// Follows one save from the form to the cluster: key, rights, grants, alias and stored secrets. It
// then uses the saved connection for "garage.call".
TEST_F(GarageConnections, SaveMakesTheEnginesKeyAndCallsPassThrough) {
  test::MotoServer moto;
  ASSERT_EQ(moto.error(), "");
  FakeGarage g;
  std::string photos = g.addBucket("photos");
  std::string other = g.addKey("someone");
  // This bucket has no global name, only the alias "docs" that belongs to another key. It is the
  // case in which the sync must add an alias for the engine's key.
  std::string docs = g.addBucket("");
  g.addLocalAlias(docs, other, "docs");
  g.allow(docs, other, true, true, true);

  // The first admin address is down: the second node answers.
  auto saved =
      saveGarage(moto.endpoint(), FakeGarage::deadAddress() + ", " + g.endpoint(), g.token());
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  auto keys = g.keyIdsNamed("VantrelFS");
  ASSERT_EQ(keys.size(), 1u);
  // The id is stored among the options and its secret isn't, so each is read from a different
  // place.
  EXPECT_EQ(saved->options.at("access_key_id"), keys[0]);
  auto info = *g.keyInfo(keys[0]);
  EXPECT_EQ(store::secret(saved->id, "secret_access_key").value(), info["secretAccessKey"]);
  EXPECT_EQ(store::secret(saved->id, "garage_admin_token").value(), g.token());
  // Proves that the UpdateKey call arrived; its result is ignored when the key is made, so a
  // failure wouldn't show in the save.
  EXPECT_TRUE(info["permissions"]["createBucket"].get<bool>());
  ASSERT_EQ(info["buckets"].size(), 2u);
  for (const auto& b : info["buckets"])
    EXPECT_EQ(b["permissions"], (Json{{"read", true}, {"write", true}, {"owner", true}}))
        << b["id"];
  // The bucket known only by another key's local alias is visible to ours under the same name.
  EXPECT_EQ(info["buckets"][1]["id"], docs);
  EXPECT_EQ(info["buckets"][1]["localAliases"], Json::array({"docs"}));
  // Secrets stay in the keyring.
  std::string stored = slurp(paths::connections());
  EXPECT_EQ(stored.find(g.token()), std::string::npos);
  EXPECT_EQ(stored.find(info["secretAccessKey"].get<std::string>()), std::string::npos);

  // garage.call answers the admin API's JSON unchanged.
  auto direct = garage::create(g.endpoint(), g.token());
  ASSERT_TRUE(direct.ok());
  // A direct client gives the reference answer, so the comparison doesn't depend on what the fake
  // puts into a bucket entry.
  auto expected = (*direct)->call(ctx, "ListBuckets", {}, Json());
  ASSERT_TRUE(expected.ok());
  EXPECT_EQ(
      rpc("garage.call",
          {{"connection", saved->id}, {"endpoint", "ListBuckets"}, {"query", Json::object()}}),
      *expected);
  // Called without the rpc helper, because that compares parsed values and would hide a change in
  // spacing. Here the reply's text itself has to match.
  auto reply = methods().at("garage.call")(
      ctx, rpc::RawParams{true, {{"connection", saved->id}, {"endpoint", "ListBuckets"}}, ""});
  ASSERT_TRUE(reply.raw());
  EXPECT_EQ(reply.raw()->text, expected->dump());  // the fake writes compact JSON
  Json bucket =
      rpc("garage.call",
          {{"connection", saved->id}, {"endpoint", "GetBucketInfo"}, {"query", {{"id", photos}}}});
  EXPECT_EQ(bucket["globalAliases"], Json::array({"photos"}));
  // A body makes the trip as well: the alias sent in it comes back in the new bucket's answer, and
  // its id is used for the delete below.
  Json made = rpc("garage.call", {{"connection", saved->id},
                                  {"endpoint", "CreateBucket"},
                                  {"body", {{"globalAlias", "new"}}}});
  EXPECT_EQ(made["globalAliases"], Json::array({"new"}));
  // DeleteBucket answers with nothing, which reaches the client as JSON null.
  EXPECT_EQ(rpc("garage.call", {{"connection", saved->id},
                                {"endpoint", "DeleteBucket"},
                                {"query", {{"id", made["id"]}}}}),
            Json());

  // An endpoint outside the allowed ones fails before anything is sent.
  size_t before = g.requests().size();
  EXPECT_EQ(rpc("garage.call", {{"connection", saved->id}, {"endpoint", "ListAdminTokens"}}),
            (Json{{"error", "garage: ListAdminTokens isn't an allowed admin call"}}));
  // An unchanged request count shows that the refusal came from our side and not from the fake.
  EXPECT_EQ(g.requests().size(), before);
}

// In the first case the empty token is refused before any call is made. In the second the fake
// rejects CreateKey, and its message arrives behind the text that names the failed step.
TEST_F(GarageConnections, SaveRefusals) {
  FakeGarage g;
  struct {
    std::string adminURL, token, error;
  } cases[] = {
      {g.endpoint(), "", "enter the S3 keys, or the Garage admin URL and token"},
      {g.endpoint(), "wrong",
       "create VantrelFS's Garage key: garage: Forbidden: Invalid bearer token"},
  };
  for (const auto& c : cases) {
    // The S3 endpoint is a port where nothing should listen; both saves are expected to fail on
    // the admin side with the messages above.
    auto saved = saveGarage("http://127.0.0.1:1", c.adminURL, c.token);
    ASSERT_FALSE(saved.ok()) << c.token;
    EXPECT_EQ(saved.error().message, c.error);
  }
  // A refused save leaves no half-made connection behind.
  EXPECT_TRUE(store::connections()->empty());
}

// The counts trace the 15-second window: the save makes one ListBuckets call, the first root
// listing a second, and the next listing none.
TEST_F(GarageConnections, RootListingsSyncAtMostEvery15Seconds) {
  test::MotoServer moto;
  ASSERT_EQ(moto.error(), "");
  FakeGarage g;
  g.addBucket("photos");
  auto saved = saveGarage(moto.endpoint(), g.endpoint(), g.token());
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  EXPECT_EQ(g.count("ListBuckets"), 1);  // the save's own sync

  std::string later = g.addBucket("later");  // made by someone else after the save
  // This listing syncs although the save has just done so, because the save had no connection id
  // yet to record its time under.
  auto first = list(ctx, saved->id, "");
  ASSERT_TRUE(first.ok()) << first.error().message;
  // "/" names the root just like the empty path, so it runs the same hook and finds the sync time
  // recorded a moment ago.
  auto second = list(ctx, saved->id, "/");
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_EQ(g.count("ListBuckets"), 2);
  auto key = *g.keyInfo(saved->options.at("access_key_id"));
  // The second entry proves that the listing granted access to the bucket made after the save.
  ASSERT_EQ(key["buckets"].size(), 2u);
  EXPECT_EQ(key["buckets"][1]["id"], later);
  // The connection test reaches the admin API too.
  TestRequest t;
  // No S3 keys are among the values, so the admin API's health answer alone decides the test.
  t.preset = "garage";
  t.values = {{"endpoint", moto.endpoint()},
              {"garage_admin_url", g.endpoint()},
              {"garage_admin_token", g.token()}};
  EXPECT_TRUE(testConnection(ctx, t).ok());
  EXPECT_EQ(g.count("GetClusterHealth"), 1);
}

// The engine's key on a sibling cluster: a key the cluster doesn't know is replaced; a check that
// fails any other way keeps the stored key and makes none.
TEST_F(GarageConnections, OnlyAnUnknownKeyIsReplaced) {
  // Shorter than the 1000 ms delay of the last case, so that one times out. The setting is shared
  // by the whole process and is put back at the end.
  garage::setRequestTimeout(std::chrono::milliseconds(300));
  FakeGarage g;
  std::string kept = g.addKey("VantrelFS");
  auto caller = garage::create(g.endpoint(), g.token());
  ASSERT_TRUE(caller.ok());
  const std::string id = "vantrel:g1";
  struct {
    std::string storedId;
    int delayMs;
    bool replaced;
  } cases[] = {
      {kept, 0, false}, {"GKunknown", 0, true}, {kept, 1000, false}};  // the slow answer last
  // The three cases are a known key, a key the cluster has never seen, and a known key whose check
  // gets no answer in time. Only the second may lead to CreateKey.
  for (const auto& c : cases) {
    ASSERT_TRUE(store::setSecret(id, "access_key_id", c.storedId).ok());
    // Any text will do as the secret: the check sends only the id, but an empty secret would count
    // as no stored key and make a new one.
    ASSERT_TRUE(store::setSecret(id, "secret_access_key", "s").ok());
    g.delay("GetKeyInfo", c.delayMs);
    // The fake counts over its whole life, so the difference is what this case added.
    int created = g.count("CreateKey");
    auto k = garageKey(ctx, id, **caller);
    EXPECT_EQ(g.count("CreateKey") - created, c.replaced ? 1 : 0) << c.storedId << " " << c.delayMs;
    if (c.delayMs > 0) {
      ASSERT_FALSE(k.ok());
      // The prefix matters: keyNotFound excludes messages that begin with it, which is how a
      // timeout avoids being taken for an unknown key.
      EXPECT_EQ(k.error().message.rfind("garage admin: ", 0), 0u) << k.error().message;
    } else {
      ASSERT_TRUE(k.ok()) << k.error().message;
    }
    std::string now = store::secret(id, "access_key_id").value();
    // In the timed-out case the stored id must be unchanged as well, so that a later check can
    // still succeed with it.
    EXPECT_EQ(now != c.storedId, c.replaced);
    if (c.replaced)
      EXPECT_EQ(store::secret(id, "secret_access_key").value(),
                (*g.keyInfo(now))["secretAccessKey"]);
  }
  g.delay("GetKeyInfo", 0);
  garage::setRequestTimeout(std::chrono::seconds(30));
}

TEST_F(GarageConnections, DodezazavInstancesAndTheAdminProxy) {
  std::string tool = root.path() + "/bin/dodezazav";
  // The stub writes its arguments, one per line, and its input to files, so the test can compare
  // the exact call. In "garage admin g1 ListBuckets" the endpoint is the fourth argument, which
  // picks the answer.
  writeFile(tool, R"(#!/bin/sh
dir=$(dirname "$0")
printf '%s\n' "$@" > "$dir/args"
case "$1" in
list) echo '{"instances":[{"id":"g2","engine":"garage","port":3900,"listenAddress":"10.1.2.3","running":true},
  {"id":"g1","label":"Garage One","engine":"garage","port":3900,"listenAddress":"0.0.0.0","running":true,"tls":null},
  {"id":"pg","engine":"postgres","port":5432,"running":true}]}' ;;
garage)
  cat > "$dir/stdin"
  case "$4" in
  Broken) echo '{"ok": false, "error": " no such bucket "}' ;;
  Failing) echo "instance is stopped" >&2; exit 3 ;;
  *) echo ' [{"id":"abc","globalAliases":["x"],"localAliases":[]}] ' ;;
  esac ;;
esac
)",
            true);
  ScopedEnv cli("DODEZAZAV_CLI", tool);
  auto list = connections();
  ASSERT_TRUE(list.ok()) << list.error().message;
  std::vector<std::string> ids;
  for (const auto& c : list->connections) ids.push_back(c.id);
  // The postgres instance is left out, and g1 comes before g2 although the tool names them the
  // other way round.
  ASSERT_EQ(ids, (std::vector<std::string>{"local", "dodezazav:g1", "dodezazav:g2"}));
  const auto& one = list->connections[1];
  EXPECT_EQ(one.name, "Garage One");
  EXPECT_EQ(one.source, "dodezazav");
  EXPECT_EQ(one.admin, "garage");
  EXPECT_TRUE(one.supported);
  EXPECT_EQ(one.detail, "DodezazAV · running");
  // Only g2 gets the note about plain HTTP: its entry has a network address and no "tls" field,
  // while g1 carries "tls" as null.
  EXPECT_EQ(list->connections[2].detail,
            "DodezazAV · running · plain HTTP on the network (no TLS required)");

  Json r =
      rpc("garage.call",
          {{"connection", "dodezazav:g1"}, {"endpoint", "ListBuckets"}, {"query", Json::object()}});
  // The stub prints blanks around the array, and the parsed result must still be the same.
  EXPECT_EQ(r, Json::parse(R"([{"id":"abc","globalAliases":["x"],"localAliases":[]}])"));
  // Without a query or a body neither option is passed, and the tool's input is empty.
  EXPECT_EQ(slurp(root.path() + "/bin/args"), "garage\nadmin\ng1\nListBuckets\n--json\n");
  EXPECT_EQ(slurp(root.path() + "/bin/stdin"), "");

  rpc("garage.call", {{"connection", "dodezazav:g1"},
                      {"endpoint", "UpdateKey"},
                      {"query", {{"id", "GK1"}, {"b", "x y"}}},
                      {"body", {{"name", "n"}}}});
  // The query options come out sorted by name, so b stands before id although the request lists id
  // first. The body isn't put on the command line: "--body -" tells the tool to read it from its
  // input.
  EXPECT_EQ(slurp(root.path() + "/bin/args"),
            "garage\nadmin\ng1\nUpdateKey\n--query\nb=x y\n--query\nid=GK1\n--body\n-\n--json\n");
  EXPECT_EQ(slurp(root.path() + "/bin/stdin"), R"({"name":"n"})");

  // The tool can report a failure in its answer while it exits with 0; the blanks around the error
  // text are trimmed.
  EXPECT_EQ(rpc("garage.call", {{"connection", "dodezazav:g1"}, {"endpoint", "Broken"}}),
            (Json{{"error", "no such bucket"}}));
  // When the tool exits with a failure code, its error output becomes the message, behind a prefix
  // that names the call.
  EXPECT_EQ(rpc("garage.call", {{"connection", "dodezazav:g1"}, {"endpoint", "Failing"}}),
            (Json{{"error", "dodezazav garage admin: instance is stopped"}}));
  EXPECT_EQ(rpc("garage.call", {{"connection", "dodezazav:nope"}, {"endpoint", "ListBuckets"}}),
            (Json{{"error", "DodezazAV has no Garage instance \"nope\""}}));
}

// A DodezazAV instance browses its S3 API with the engine's key, made and granted through the tool
// (the stub forwards admin calls to the fake admin API).
TEST_F(GarageConnections, DodezazavInstanceBrowsesTheS3Peer) {
  // Two servers play one Garage: moto answers the S3 requests and the fake answers the admin API.
  // They share nothing, so the bucket "shelf" is made on both.
  test::MotoServer moto;
  ASSERT_EQ(moto.error(), "");
  ASSERT_TRUE(s3admin::createBucket(ctx, test::motoClient(moto.endpoint()), "shelf", "", "").ok());
  FakeGarage g;
  g.addBucket("shelf");
  std::string dir = root.path() + "/bin";
  // Stands in for the tool's admin proxy. After the base address and the token come "garage admin
  // g1 <endpoint>", so the endpoint is args[3] and the options start at 4. Get and List endpoints
  // are sent as GET, the others as POST. An HTTP error is printed as an answer with "ok" false,
  // the form the stub in the previous test uses too.
  writeFile(dir + "/forward.py", R"(import json, sys, urllib.error, urllib.request, urllib.parse
base, token, args = sys.argv[1], sys.argv[2], sys.argv[3:]
endpoint, query, body = args[3], [], None
i = 4
while i < len(args):
    if args[i] == "--query":
        query.append(tuple(args[i + 1].split("=", 1))); i += 2
    elif args[i] == "--body":
        body = sys.stdin.read().encode(); i += 2
    else:
        i += 1
url = base + "/v2/" + endpoint + ("?" + urllib.parse.urlencode(query) if query else "")
post = not endpoint.startswith(("Get", "List"))
req = urllib.request.Request(url, data=body if post else None, method="POST" if post else "GET",
                             headers={"Authorization": "Bearer " + token, "Content-Type": "application/json"})
try:
    print(urllib.request.urlopen(req).read().decode())
except urllib.error.HTTPError as e:
    print(json.dumps({"ok": False, "error": json.loads(e.read()).get("message", "")}))
)");
  // The system's interpreter when there is one: a version manager's shim costs a second a start,
  // and the listing makes several tool calls within its time limit.
  writeFile(dir + "/dodezazav",
            "#!/bin/sh\nPY=/usr/bin/python3; [ -x \"$PY\" ] || PY=python3\ncase \"$1\" in\nlist) "
            "echo '[{\"id\":\"g1\",\"engine\":\"garage\",\"port\":" +
                moto.endpoint().substr(moto.endpoint().rfind(':') + 1) +
                ",\"listenAddress\":\"127.0.0.1\",\"running\":true,\"region\":\"\"}]' ;;\n"
                "garage) exec \"$PY\" \"$(dirname \"$0\")/forward.py\" " +
                g.endpoint() + " " + g.token() + " \"$@\" ;;\nesac\n",
            true);
  ScopedEnv cli("DODEZAZAV_CLI", dir + "/dodezazav");

  // This single listing goes through the whole build: find the instance, make the key, grant
  // access, publish the section and then list through S3.
  auto listing = list(ctx, "dodezazav:g1", "");
  ASSERT_TRUE(listing.ok()) << listing.error().message;
  ASSERT_EQ(listing->entries.size(), 1u);
  EXPECT_EQ(listing->entries[0].name, "shelf");
  std::string keyId = store::secret("dodezazav:g1", "access_key_id").value();
  // Exactly one key of that name means that the steps of the build shared the key and didn't each
  // make their own.
  EXPECT_EQ(g.keyIdsNamed("VantrelFS"), std::vector<std::string>{keyId});
  EXPECT_EQ((*g.keyInfo(keyId))["buckets"][0]["permissions"]["write"], true);
  // The tool reports an empty region, so the section falls back to "garage".
  EXPECT_EQ(rcfg::getValue("vantrel@db-g1", "region").value_or(""), "garage");
  EXPECT_FALSE(rcfg::getValue("vantrel@db-g1", "override.ca_cert").has_value());
  // The tool passes any endpoint name on; Garage's refusal of an unknown one reaches the caller.
  EXPECT_EQ(rpc("garage.call", {{"connection", "dodezazav:g1"}, {"endpoint", "ListBucket"}}),
            (Json{{"error", "Bad request: Unknown API endpoint: GET /v2/ListBucket"}}));

  // A key deleted on the cluster is replaced at the next resolution.
  ASSERT_TRUE(garage::create(g.endpoint(), g.token())
                  .value()
                  ->call(ctx, "DeleteKey", {{"id", {keyId}}}, Json())
                  .ok());
  // A path inside a bucket also needs the connection's section, so the stored key is checked here
  // too. The cluster no longer knows it, and a new one takes its place.
  auto again = list(ctx, "dodezazav:g1", "shelf");
  ASSERT_TRUE(again.ok()) << again.error().message;
  std::string replaced = store::secret("dodezazav:g1", "access_key_id").value();
  EXPECT_NE(replaced, keyId);
  EXPECT_EQ(g.keyIdsNamed("VantrelFS"), std::vector<std::string>{replaced});
}

// The same path for a Vantrel service, where the admin address, the token file and the S3 address
// come from the service's configuration file and not from a tool's answer.
TEST_F(GarageConnections, VantrelGarageServiceBrowsesTheS3Peer) {
  test::MotoServer moto;
  ASSERT_EQ(moto.error(), "");
  ASSERT_TRUE(s3admin::createBucket(ctx, test::motoClient(moto.endpoint()), "photos", "", "").ok());
  FakeGarage g;
  g.addBucket("photos");

  std::string home = root.path() + "/vantrel";
  // The stub accepts the single command "services --json" and exits with 2 for others, so a
  // changed call would show up as a failure.
  writeFile(home + "/bin/vantrel", R"(#!/bin/sh
[ "$1 $2" = "services --json" ] || exit 2
echo '[{"name":"g1","type":"garage","state":"RUNNING","displayName":"Photos Garage"},
       {"name":"rf","type":"rustfs","state":"STOPPED","port":9000},
       {"name":"db","type":"postgres","state":"RUNNING"}]'
)",
            true);
  // The newline at the end checks that the token is trimmed before it is used.
  writeFile(home + "/token", g.token() + "\n");
  writeFile(home + "/Config/g1.toml",
            "metadata_dir = \"/x\"\n[s3_api]\napi_bind_addr = \"" + moto.endpoint().substr(7) +
                "\"\n# s3_region = \"eu\"\n[admin]\n" + "api_bind_addr = \"" + g.address() +
                "\"\nadmin_token_file = \"" + home + "/token\"\n");

  auto list = connections();
  ASSERT_TRUE(list.ok()) << list.error().message;
  ASSERT_GE(list->connections.size(), 3u);
  // Index 0 isn't one of the services here, so they are looked for from index 1 on.
  const auto& svc = list->connections[1];
  EXPECT_EQ(svc.id, "vantrel:g1");
  EXPECT_EQ(svc.name, "Photos Garage");
  EXPECT_EQ(svc.admin, "garage");
  EXPECT_TRUE(svc.supported);
  // A stopped service stays in the list but is marked unsupported; the database service isn't a
  // storage service and has no entry.
  EXPECT_EQ(list->connections[2].id, "vantrel:rf");
  EXPECT_EQ(list->connections[2].detail, "Vantrel · stopped");
  EXPECT_FALSE(list->connections[2].supported);

  // The namespace is needed because the local variable "list" hides the function of that name.
  auto listing = engine::list(ctx, "vantrel:g1", "");
  ASSERT_TRUE(listing.ok()) << listing.error().message;
  ASSERT_EQ(listing->entries.size(), 1u);
  EXPECT_EQ(listing->entries[0].name, "photos");
  EXPECT_TRUE(listing->entries[0].isBucket);

  std::string keyId = store::secret("vantrel:g1", "access_key_id").value();
  EXPECT_EQ(g.keyIdsNamed("VantrelFS"), std::vector<std::string>{keyId});
  // The scheme that was cut off for the file is back in the section's endpoint.
  EXPECT_EQ(rcfg::getValue("vantrel@g1", "endpoint").value_or(""), moto.endpoint());
  EXPECT_EQ(rcfg::getValue("vantrel@g1", "region").value_or(""), "garage");
  EXPECT_EQ(rcfg::getValue("vantrel@g1", "access_key_id").value_or(""), keyId);
  EXPECT_EQ((*g.keyInfo(keyId))["buckets"][0]["permissions"]["owner"], true);
  EXPECT_EQ(rpc("garage.call",
                {{"connection", "vantrel:g1"}, {"endpoint", "GetClusterHealth"}})["status"],
            "healthy");
  // A rustfs service resolves but has no Garage behind it, so the null caller becomes this
  // message. The database below already fails at the lookup of the service, with an error of its
  // own.
  EXPECT_EQ(rpc("garage.call", {{"connection", "vantrel:rf"}, {"endpoint", "GetClusterHealth"}}),
            (Json{{"error", "this connection has no Garage admin API"}}));
  EXPECT_EQ(rpc("garage.call", {{"connection", "vantrel:db"}, {"endpoint", "GetClusterHealth"}}),
            (Json{{"error", "Vantrel isn't running a storage service named \"db\""}}));
}

}  // namespace
}  // namespace vfs::engine
