// The Garage admin client against the fake admin API: addresses, the allowed endpoints, failover,
// answers that aren't JSON, error texts, limits and the unix-socket address.
#include "garage/client.h"

#include <gtest/gtest.h>

#include "testsupport/garagefake.h"
#include "testsupport/run.h"

namespace vfs::garage {
namespace {

using test::FakeGarage;

// Supplies a context that nobody cancels, no query and a null body, so that a test names only what
// matters to it.
Answer call(Caller& c, const std::string& endpoint, const Query& q = {},
            const Json& body = Json()) {
  return c.call(Context::background(), endpoint, q, body);
}

TEST(GarageClient, Addresses) {
  struct {
    std::string address, base, socket, error;
  } cases[] = {
      {" 10.0.0.5:3903 ", "http://10.0.0.5:3903", "", ""},
      {"https://g.example.com:3903//", "https://g.example.com:3903", "", ""},
      {"http://g/admin/", "http://g/admin", "", ""},
      {"/run/garage/admin.sock", "http://garage", "/run/garage/admin.sock", ""},
      {"  ", "", "", "no Garage admin address"},
  };
  for (const auto& c : cases) {
    auto client = create(c.address, "t");
    // A non-empty error marks a case that must fail. It skips the checks below, which need a
    // client.
    if (!c.error.empty()) {
      ASSERT_FALSE(client.ok()) << c.address;
      EXPECT_EQ(client.error().message, c.error);
      continue;
    }
    ASSERT_TRUE(client.ok()) << c.address;
    EXPECT_EQ((*client)->base(), c.base);
    EXPECT_EQ((*client)->socketPath(), c.socket);
  }
  // The token is trimmed like the address, so a blank and a newline count as no token.
  auto noToken = create("g:3903", " \n");
  ASSERT_FALSE(noToken.ok());
  EXPECT_EQ(noToken.error().message, "no Garage admin token");
  // Three addresses with mixed separators go down the Nodes path, where create's error for the
  // first one must come out of dial unchanged.
  auto dialed = dial("a:1, b:2\tc:3", "");
  ASSERT_FALSE(dialed.ok());
  EXPECT_EQ(dialed.error().message, "no Garage admin token");
  // Pins the size of the allow list, so adding or removing an endpoint has to be repeated here.
  EXPECT_EQ(allowedEndpoints().size(), 19u);
}

TEST(GarageClient, OnlyAllowedEndpointsGoOut) {
  FakeGarage g;
  // One address gives a Client and two give Nodes. Each has its own check of the name, so both are
  // run.
  for (const std::string& addresses :
       {g.address(), g.address() + "," + FakeGarage::deadAddress()}) {
    auto c = dial(addresses, g.token());
    ASSERT_TRUE(c.ok());
    // "listbuckets" differs from an allowed name only in case, and the empty name must not turn
    // into a request for the bare "/v2/" path.
    for (const char* name : {"ListAdminTokens", "GetNodeInfo", "listbuckets", ""}) {
      auto r = call(**c, name);
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().message, std::string("garage: ") + name + " isn't an allowed admin call");
    }
  }
  // The error text alone wouldn't prove that nothing was sent; the fake's empty request list does,
  // for both rounds.
  EXPECT_TRUE(g.requests().empty());
}

TEST(GarageClient, RequestShape) {
  FakeGarage g;
  std::string bucket = g.addBucket("photos");
  // The added slash must be cut again, or the path would start with "//v2/".
  auto c = create(g.endpoint() + "/", g.token());
  ASSERT_TRUE(c.ok());
  // The body is passed on purpose: callRaw must drop it for a GET endpoint, which the check of
  // seen[0].body confirms.
  auto info = call(**c, "GetBucketInfo", {{"id", {bucket}}}, Json{{"ignored", true}});
  ASSERT_TRUE(info.ok()) << info.error().message;
  EXPECT_EQ((*info)["globalAliases"], Json::array({"photos"}));
  // The blank and the ampersand matter in the lookup below: unescaped, "a b&c" would break into
  // two query members and the alias wouldn't be found.
  auto created = call(**c, "CreateBucket", {}, Json{{"globalAlias", "a b&c"}});
  ASSERT_TRUE(created.ok()) << created.error().message;
  auto alias = call(**c, "GetBucketInfo", {{"globalAlias", {"a b&c"}}});
  ASSERT_TRUE(alias.ok()) << alias.error().message;
  EXPECT_EQ((*alias)["id"], (*created)["id"]);

  auto seen = g.requests();
  // One request per call, in call order. The ASSERT also guards the indexing that follows.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].query, (std::map<std::string, std::string>{{"id", bucket}}));
  EXPECT_EQ(seen[0].body, "");  // a GET endpoint sends no body
  EXPECT_EQ(seen[0].authorization, "Bearer admin-token");
  EXPECT_EQ(seen[1].method, "POST");
  EXPECT_EQ(seen[1].contentType, "application/json");
  EXPECT_EQ(Json::parse(seen[1].body), (Json{{"globalAlias", "a b&c"}}));
  // The fake holds the decoded value, so equality shows that escaping survived the round trip.
  EXPECT_EQ(seen[2].query.at("globalAlias"), "a b&c");
}

TEST(GarageClient, Answers) {
  FakeGarage g;
  auto c = create(g.address(), g.token());
  ASSERT_TRUE(c.ok());
  // Builds the expected text for a successful status without JSON. "HTTP 200" is fixed, so it fits
  // only the cases that answer 200.
  auto pageFor = [&](const std::string& type) {
    return g.endpoint() + " isn't Garage's admin API: it answered with a web page (HTTP 200, " +
           type +
           "). Use the admin API's own address (admin.api_bind_addr in garage.toml, port 3903 by "
           "default), not a "
           "web UI such as garage-webui";
  };
  // The cases walk through callRaw's branches after a finished transfer: empty or blank body,
  // JSON, a web page, and error answers with a message, without a body, as plain text and as JSON
  // lacking "message". result counts only where error is empty.
  struct {
    FakeGarage::Canned canned;
    std::string error;  // empty: success
    Json result;
  } cases[] = {
      {{200, "", ""}, "", Json()},
      {{200, "application/json", " \n "}, "", Json()},
      {{200, "application/json", R"([{"id":"x","globalAliases":[],"localAliases":[]}])"},
       "",
       Json::parse(R"([{"id":"x","globalAliases":[],"localAliases":[]}])")},
      {{200, "text/html; charset=utf-8", "<html>garage-webui</html>"},
       pageFor("text/html; charset=utf-8"),
       Json()},
      {{404, "application/json", R"({"code":"NoSuchBucket","message":"Bucket not found: x"})"},
       "garage: Bucket not found: x",
       Json()},
      {{502, "", ""}, "garage: HTTP 502", Json()},
      {{500, "text/plain", "  upstream broke \n"}, "garage: upstream broke", Json()},
      {{400, "application/json", R"({"code":"InvalidRequest"})"},
       R"(garage: {"code":"InvalidRequest"})",
       Json()},
  };
  for (const auto& t : cases) {
    // The same client is kept for all cases; only the canned answer changes between calls.
    g.answerAll(t.canned);
    auto r = call(**c, "ListBuckets");
    if (t.error.empty()) {
      ASSERT_TRUE(r.ok()) << t.canned.body << ": " << r.error().message;
      EXPECT_EQ(*r, t.result);
    } else {
      ASSERT_FALSE(r.ok()) << t.canned.body;
      EXPECT_EQ(r.error().message, t.error);
      // A web page with status 200 must report 0, as it isn't a refusal by the admin API; 404 or
      // 502 is passed on as it is.
      EXPECT_EQ(r.error().status, t.canned.status < 300 ? 0 : t.canned.status);
    }
  }
  // The answer's text passes unchanged but for the blanks between tokens.
  g.answerAll(FakeGarage::Canned{200, "application/json",
                                 "{\n  \"freeform\": \"a \\\"b\\\"\\n c\",\n  \"big\": "
                                 "123456789012345678901234567890,\t\"f\": 1.50 }\n"});
  // Uses callRaw because a parsed document couldn't show whether the 30-digit number and 1.50 kept
  // their spelling.
  auto raw = (*c)->callRaw(Context::background(), "GetClusterStatistics", {}, Json());
  ASSERT_TRUE(raw.ok()) << raw.error().message;
  // Blanks inside the string stay, and its \n is a two-character JSON escape, not a line break.
  // The real line breaks, the tab and the blanks around tokens are gone.
  EXPECT_EQ(*raw, R"({"freeform":"a \"b\"\n c","big":123456789012345678901234567890,"f":1.50})");
  g.answerAll(FakeGarage::Canned{204, "", ""});
  // An empty 204 reads "null" in raw form too, so the text is still valid JSON.
  EXPECT_EQ((*c)->callRaw(Context::background(), "DeleteKey", {}, Json()).value(), "null");
  // A page without any Content-Type says "not JSON".
  g.answerAll(FakeGarage::Canned{200, "", "<html></html>"});
  auto bare = call(**c, "ListBuckets");
  ASSERT_FALSE(bare.ok());
  EXPECT_EQ(bare.error().message, pageFor("not JSON"));
  // Answers are bounded.
  g.answerAll(FakeGarage::Canned{200, "application/json", std::string(kMaxAnswer + 1, ' ')});
  // The body is one byte over the cap and all blanks. Without the cap it would count as an empty
  // answer and succeed, so the failure can come only from the size.
  auto big = call(**c, "ListBuckets");
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().message, "garage admin: the answer is larger than 32 MiB");
}

// Garage's own refusals reach the caller as Garage words them, with their status and code.
TEST(GarageClient, GarageRefusalsReachTheCaller) {
  FakeGarage g;
  std::string photos = g.addBucket("photos"), docs = g.addBucket("docs");
  auto c = create(g.address(), g.token());
  // Both clients talk to the same fake and differ only in the token.
  auto wrong = create(g.address(), "not-the-token");
  // Must hold before the table below, which takes raw pointers from both. The clients keep
  // ownership and outlive the table's use.
  ASSERT_TRUE(c.ok() && wrong.ok());
  const std::string bad = "garage: Bad request: ";
  // The cases share one fake and run in order, so an accepted call changes what later ones meet.
  // Adding "photos" again succeeds without giving the bucket a second alias, which is why removing
  // it is then refused.
  struct {
    Caller* caller;
    std::string endpoint;
    Query query;
    Json body;
    int status;  // 0: success
    std::string message;
  } cases[] = {
      {wrong->get(), "ListBuckets", {}, Json(), 403, "garage: Forbidden: Invalid bearer token"},
      {c->get(),
       "AddBucketAlias",
       {},
       {{"bucketId", photos}, {"globalAlias", "docs"}},
       400,
       bad + "Alias docs already exists and points to different bucket: " + docs.substr(0, 16) +
           "\u2026"},
      {c->get(), "AddBucketAlias", {}, {{"bucketId", photos}, {"globalAlias", "photos"}}, 0, ""},
      {c->get(),
       "RemoveBucketAlias",
       {},
       {{"bucketId", photos}, {"globalAlias", "photos"}},
       400,
       bad + "Bucket photos doesn't have other aliases, please delete it instead of just "
             "unaliasing."},
      {c->get(),
       "CleanupIncompleteUploads",
       {},
       {{"bucketId", photos}},
       400,
       bad + "Invalid JSON: missing field `olderThanSecs` at line 1 column 79"},
      {c->get(),
       "CleanupIncompleteUploads",
       {},
       {{"bucketId", photos}, {"olderThanSecs", 86400}},
       0,
       ""},
      {c->get(),
       "UpdateBucket",
       {{"id", {photos}}},
       {{"websiteAccess", {{"enabled", true}}}},
       400,
       bad + "Please specify indexDocument when enabling website access."},
      {c->get(),
       "UpdateBucket",
       {{"id", {photos}}},
       {{"websiteAccess", {{"enabled", true}, {"indexDocument", "index.html"}}}},
       0,
       ""},
      {c->get(), "UpdateKey", {}, {{"name", "x"}}, 400, bad + "Missing argument `id` for endpoint"},
  };
  for (const auto& t : cases) {
    auto r = t.caller->call(Context::background(), t.endpoint, t.query, t.body);
    // Success cases check only that the call passed; their effect on the bucket is read back at
    // the end of the test.
    if (t.status == 0) {
      EXPECT_TRUE(r.ok()) << t.endpoint << ": " << r.error().message;
      continue;
    }
    ASSERT_FALSE(r.ok()) << t.endpoint << " " << t.body.dump();
    EXPECT_EQ(r.error().message, t.message);
    EXPECT_EQ(r.error().status, t.status);
    // The wrong token is the one 403 among the cases; the other refusals are 400 and share one
    // code.
    EXPECT_EQ(r.error().code, t.status == 403 ? "AccessDenied" : "InvalidRequest");
  }
  // Without a token (asked with Python's own HTTP client): the router answers first, then the token
  // check.
  const char* script =
      "import sys, urllib.request, urllib.error\n"
      "try: urllib.request.urlopen(sys.argv[1])\n"
      "except urllib.error.HTTPError as e: print(e.code, e.read().decode())\n";
  // The script prints the status, a blank and the body, and only for an HTTP error. An unexpected
  // success would print nothing and fail the comparison.
  struct {
    std::string path, answer;
  } bare[] = {
      {"/v2/ListBuckets",
       R"(403 {"code":"AccessDenied","message":"Forbidden: Bearer token must be provided in )"
       R"(Authorization header","region":"garage","path":"/v2/ListBuckets"})"},
      {"/v2/Nope",
       R"(400 {"code":"InvalidRequest","message":"Bad request: Unknown API endpoint: GET /v2/Nope",)"
       R"("region":"garage","path":"/v2/Nope"})"},
  };
  for (const auto& b : bare) {
    auto r = test::runProgram({"python3", "-c", script, g.endpoint() + b.path});
    // Python's print ends the line, hence the added line break.
    EXPECT_EQ(r.out, b.answer + "\n") << r.err;
  }

  // Reads the bucket after all cases: the accepted website setting took effect, while the refused
  // alias changes left "photos" as the only alias.
  auto info = call(**c, "GetBucketInfo", {{"id", {photos}}});
  ASSERT_TRUE(info.ok());
  EXPECT_EQ((*info)["websiteAccess"], true);
  EXPECT_EQ((*info)["websiteConfig"]["indexDocument"], "index.html");
  EXPECT_EQ((*info)["globalAliases"], Json::array({"photos"}));
}

TEST(GarageClient, FailoverSkipsOnlyUnreachableNodes) {
  FakeGarage live;
  live.addBucket("photos");
  // The dead address comes first, so success is possible only if Nodes moves past it.
  auto nodes = dial(FakeGarage::deadAddress() + ", " + live.endpoint(), live.token());
  ASSERT_TRUE(nodes.ok());
  auto r = call(**nodes, "ListBuckets");
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->size(), 1u);

  // A node that answers with an error of the admin API (here: another token) is not skipped.
  FakeGarage other("other-token");
  // The refusing node comes first and the live one would accept this token, so skipping the
  // refusal would show up as a success. The line break also tests that separator.
  auto refused = dial(other.address() + "\n" + live.address(), live.token());
  ASSERT_TRUE(refused.ok());
  // Compared with the count after the call, because the failover above has already reached this
  // fake once.
  int before = live.count("ListBuckets");
  auto denied = call(**refused, "ListBuckets");
  ASSERT_FALSE(denied.ok());
  EXPECT_EQ(denied.error().message, "garage: Forbidden: Invalid bearer token");
  EXPECT_EQ(denied.error().status, 403);
  EXPECT_EQ(live.count("ListBuckets"), before);

  // Every node down: the last node's transport failure.
  auto dead = dial(FakeGarage::deadAddress() + "," + FakeGarage::deadAddress(), "t");
  ASSERT_TRUE(dead.ok());
  auto down = call(**dead, "GetClusterHealth");
  ASSERT_FALSE(down.ok());
  // Finding the prefix at position 0 means "starts with". The rest is libcurl's own wording and
  // isn't pinned.
  EXPECT_EQ(down.error().message.rfind("garage admin: ", 0), 0u) << down.error().message;
  // Status 0 tells the caller that no node gave an answer, unlike the 403 above.
  EXPECT_FALSE(down.error().answered());
}

TEST(GarageClient, TimeLimitCountsAsUnreachable) {
  // The 300 ms limit lies well below the slow node's 1500 ms delay, so the first request must time
  // out, while the live node has the full limit for its own.
  setRequestTimeout(std::chrono::milliseconds(300));
  FakeGarage slow, live;
  slow.delay("GetClusterHealth", 1500);
  auto nodes = dial(slow.address() + " " + live.address(), live.token());
  ASSERT_TRUE(nodes.ok());
  auto r = call(**nodes, "GetClusterHealth");
  // The limit holds for the whole process, so it is put back before the ASSERT below, which leaves
  // the test when it fails.
  setRequestTimeout(std::chrono::seconds(30));
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ((*r)["status"], "healthy");
  // Exactly one request reached the second node, so the answer came through failover and wasn't
  // asked for twice.
  EXPECT_EQ(live.count("GetClusterHealth"), 1);
}

TEST(GarageClient, UnixSocket) {
  test::TempDir dir;
  // dir is declared before g and so destroyed after it, which keeps the directory object alive as
  // long as the fake that uses a socket path in it.
  FakeGarage g("admin-token", dir.path() + "/admin.sock");
  g.addBucket("photos");
  // A single path without separators makes dial return a Client, and the leading slash makes
  // create choose the socket.
  auto c = dial(dir.path() + "/admin.sock", g.token());
  ASSERT_TRUE(c.ok());
  auto r = call(**c, "ListBuckets");
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ((*r)[0]["globalAliases"][0], "photos");
}

TEST(GarageClient, CancelledContextSendsNothing) {
  FakeGarage g;
  auto c = create(g.address(), g.token());
  ASSERT_TRUE(c.ok());
  Context ctx;
  // Cancelled before the call, so callRaw returns at its early check, before it takes a handle or
  // builds a URL.
  ctx.cancel();
  auto r = (*c)->call(ctx, "ListBuckets", {}, Json());
  ASSERT_FALSE(r.ok());
  // The flag, not the message, is what sets a cancelled call apart from an unreachable node; both
  // have status 0.
  EXPECT_TRUE(r.error().cancelled);
  EXPECT_TRUE(g.requests().empty());
}

}  // namespace
}  // namespace vfs::garage
