/*
 * Checks how the S3 client is configured, how it words failures and what it puts on the wire. The
 * first tests need no server: they turn section values, environment and endpoints into a Config,
 * open a Client and compare URLs or messages. The FakeS3 tests start a local HTTP server whose
 * handler scripts each reply, call one engine function against it, and then read back the recorded
 * requests. They judge the outcome by both the returned result and the number, method and headers
 * of those requests.
 */
#include "s3admin/client.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "s3admin/bucket.h"
#include "s3admin/multipart.h"
#include "s3admin/object.h"
#include "testsupport/s3peers.h"

namespace vfs::s3admin {
namespace {

// The map is captured by value, so the getter outlives the argument. A key that isn't in the map
// reads as an empty string, which is how these tests express an unset option.
SectionGetter section(std::map<std::string, std::string> values) {
  return [values](const std::string& key) {
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
  };
}

// A section of another type is refused with that type named in the message. For S3 sections the
// table then pins the defaults and how tolerant the parsing is.
TEST(S3Config, SectionValues) {
  auto bad = configFromSection(section({{"type", "sftp"}}));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "this needs an S3 connection (this one is \"sftp\")");

  struct Case {
    std::map<std::string, std::string> values;
    std::string region;
    bool pathStyle;
  };
  // Type, region and force_path_style are trimmed before use. A missing region and
  // "other-v2-signature" both become us-east-1. Path style stays on unless the trimmed value is
  // exactly "false": " false " turns it off, while "False" and "no" leave it on.
  const std::vector<Case> cases = {
      {{{"type", "s3"}}, "us-east-1", true},
      {{{"type", " s3 "}, {"region", "other-v2-signature"}}, "us-east-1", true},
      {{{"type", "s3"}, {"region", " eu-west-3 "}, {"force_path_style", "False"}},
       "eu-west-3",
       true},
      {{{"type", "s3"}, {"force_path_style", "no"}}, "us-east-1", true},
      {{{"type", "s3"}, {"force_path_style", " false "}}, "us-east-1", false},
  };
  for (const auto& c : cases) {
    auto cfg = configFromSection(section(c.values));
    ASSERT_TRUE(cfg.ok());
    EXPECT_EQ(cfg->region, c.region);
    EXPECT_EQ(cfg->pathStyle, c.pathStyle) << dumpCompact(Json(c.values));
  }

  // The stored key ID loses the blanks around it, since " AKID " must come out as "AKID". An
  // endpoint without a scheme is accepted at this stage.
  auto fixed = configFromSection(section({{"type", "s3"},
                                          {"access_key_id", " AKID "},
                                          {"secret_access_key", "secret"},
                                          {"session_token", "tok"},
                                          {"endpoint", "minio.example.com:9000"},
                                          {"provider", "Minio"}}));
  ASSERT_TRUE(fixed.ok());
  EXPECT_EQ(fixed->credentials.accessKeyId, "AKID");
  EXPECT_EQ(fixed->credentials.sessionToken, "tok");
  EXPECT_EQ(fixed->provider, "Minio");
}

// With env_auth on, keys come from the environment first and from the shared credentials file
// second, and the section's own access_key_id is passed over. The three reads below use the same
// section and change only the environment, so each change of key has one cause.
TEST(S3Config, EnvAuthTakesTheDefaultChain) {
  test::TempDir dir;
  std::ofstream(dir.path() + "/credentials")
      << "[default]\naws_access_key_id = FILEKEY\naws_secret_access_key = filesecret\n"
      << "[other]\naws_access_key_id = OTHERKEY\naws_secret_access_key = o\n";
  test::ScopedEnv file("AWS_SHARED_CREDENTIALS_FILE", dir.path() + "/credentials");
  // Blanked so that keys or a profile exported in the shell running the tests can't win over the
  // file written above.
  test::ScopedEnv noId("AWS_ACCESS_KEY_ID", "");
  test::ScopedEnv noSecret("AWS_SECRET_ACCESS_KEY", "");
  test::ScopedEnv noProfile("AWS_PROFILE", "");
  auto values = section({{"type", "s3"}, {"env_auth", "true"}, {"access_key_id", "IGNORED"}});
  EXPECT_EQ(configFromSection(values)->credentials.accessKeyId, "FILEKEY");
  {
    // The profile selects the section of the file: with "other" the same values give OTHERKEY
    // instead of the FILEKEY of the default section.
    test::ScopedEnv profile("AWS_PROFILE", "other");
    EXPECT_EQ(configFromSection(values)->credentials.accessKeyId, "OTHERKEY");
  }
  // The credentials file is still in place here, so reading ENVKEY proves that the environment
  // takes precedence over it, session token included.
  test::ScopedEnv id("AWS_ACCESS_KEY_ID", "ENVKEY");
  test::ScopedEnv secret("AWS_SECRET_ACCESS_KEY", "envsecret");
  test::ScopedEnv token("AWS_SESSION_TOKEN", "envtoken");
  auto env = configFromSection(values);
  EXPECT_EQ(env->credentials.accessKeyId, "ENVKEY");
  EXPECT_EQ(env->credentials.sessionToken, "envtoken");
}

// Each row opens a client and compares the complete URL, so scheme, host, base path and escaping
// are all pinned together.
TEST(S3Config, AddressingOfBucketsAndKeys) {
  struct Case {
    std::string endpoint;
    std::string region;
    bool pathStyle;
    std::string bucket, key, url;
  };
  // In keys the slash stays and other special characters are escaped: "a b/c#d" becomes
  // "a%20b/c%23d", and "../k" isn't folded. The host leaves out us-east-1 and an empty region.
  // Even with path style off, a dotted bucket goes into the path, because a wildcard certificate
  // covers a single label, and so does a bucket on an IP endpoint, which can't take a subdomain.
  // An endpoint without a scheme gets https, and the slash ending a base path isn't doubled.
  const std::vector<Case> cases = {
      {"", "us-east-1", false, "photos", "a b/c#d", "https://photos.s3.amazonaws.com/a%20b/c%23d"},
      {"", "eu-west-1", false, "photos", "", "https://photos.s3.eu-west-1.amazonaws.com/"},
      {"", "eu-west-1", true, "photos", "k", "https://s3.eu-west-1.amazonaws.com/photos/k"},
      {"", "", false, "", "", "https://s3.amazonaws.com/"},
      {"", "eu-west-1", false, "my.dotted.bucket", "k",
       "https://s3.eu-west-1.amazonaws.com/my.dotted.bucket/k"},
      {"minio.example.com:9000", "us-east-1", false, "b1b", "x+y",
       "https://b1b.minio.example.com:9000/x%2By"},
      {"http://minio.example.com/base/", "us-east-1", true, "b1b", "../k",
       "http://minio.example.com/base/b1b/../k"},
      {"http://127.0.0.1:9000", "us-east-1", false, "b1b", "k", "http://127.0.0.1:9000/b1b/k"},
  };
  for (const auto& c : cases) {
    Config cfg;
    cfg.endpoint = c.endpoint;
    cfg.region = c.region;
    cfg.pathStyle = c.pathStyle;
    auto client = Client::open(cfg);
    ASSERT_TRUE(client.ok()) << client.error().message;
    EXPECT_EQ(client->url(c.bucket, c.key), c.url);
  }
  // With no endpoint set the host is derived from the region, so changing the region has to change
  // the URL too.
  EXPECT_EQ(Client::open({"", "eu-west-1"})->withRegion("ap-south-1").url("", ""),
            "https://s3.ap-south-1.amazonaws.com/");

  // A space in the host fails at open, before any request. Searching backwards from position 0 is
  // a starts-with test, so the wording after the prefix stays free.
  auto bad = Client::open({"http://exa mple.com"});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message.rfind("endpoint: ", 0), 0u) << bad.error().message;
}

// A CA file is read when the client is opened, so a bad one shows up there and not at the first
// request. A file that can't be opened and one that holds no certificate give different messages.
TEST(S3Config, PrivateCertificateFile) {
  test::TempDir dir;
  Config cfg;
  cfg.caCertFile = dir.path() + "/missing.pem";
  auto missing = Client::open(cfg);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message,
            "CA certificate: open " + cfg.caCertFile + ": No such file or directory");
  cfg.caCertFile = dir.path() + "/empty.pem";
  // The temporary stream closes at the end of this statement, so the text is on disk before open
  // reads it.
  std::ofstream(cfg.caCertFile) << "not a certificate\n";
  auto empty = Client::open(cfg);
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().message, "CA certificate " + cfg.caCertFile + " has no certificates");
  // The success case reads the system's certificate bundle, so the machine running the test needs
  // one at this path.
  cfg.caCertFile = "/etc/ssl/certs/ca-certificates.crt";
  EXPECT_TRUE(Client::open(cfg).ok());
}

// One failure has three readings: the short text of explain, the prefixed error of awsErr, and
// whether isMissing counts it as a setting that simply isn't there.
TEST(S3Failure, Wording) {
  struct Case {
    Failure failure;
    std::string explained, awsErr;
    bool missing;
  };
  // Every service failure gets status 400, so a true in the missing column can only come from the
  // code, never from a 404.
  auto service = [](const char* code, const char* message) {
    Failure f;
    f.status = 400;
    f.code = code;
    f.message = message;
    return f;
  };
  // Both access-denied codes get the permission hint from awsErr, but explain rewords only
  // "AccessDenied". "XNotImplemented" shows that a prefix before the code doesn't stop the match.
  // With an empty message explain gives the bare code, while awsErr keeps its trailing colon and
  // space.
  const std::vector<Case> cases = {
      {service("AccessDenied", "Access Denied"), "access denied for these credentials",
       "S3: AccessDenied: Access Denied (this connection's key needs permission for it)", false},
      {service("AccessDeniedException", "no"), "AccessDeniedException: no",
       "S3: AccessDeniedException: no (this connection's key needs permission for it)", false},
      {service("NotImplemented", "x"), "not supported by this provider", "S3: NotImplemented: x",
       false},
      {service("XNotImplemented", "x"), "not supported by this provider", "S3: XNotImplemented: x",
       false},
      {service("NotSupported", ""), "not supported by this provider", "S3: NotSupported: ", false},
      {service("NoSuchCORSConfiguration", "none"), "NoSuchCORSConfiguration: none",
       "S3: NoSuchCORSConfiguration: none", true},
      {service("NoSuchBucketPolicy", ""), "NoSuchBucketPolicy", "S3: NoSuchBucketPolicy: ", true},
      {service("NoSuchLifecycleConfiguration", "m"), "NoSuchLifecycleConfiguration: m",
       "S3: NoSuchLifecycleConfiguration: m", true},
      {service("NoSuchConfiguration", "m"), "NoSuchConfiguration: m", "S3: NoSuchConfiguration: m",
       true},
      {transportFailure("GET http://h/: Couldn't connect"), "GET http://h/: Couldn't connect",
       "S3: GET http://h/: Couldn't connect", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(explain(c.failure), c.explained);
    EXPECT_EQ(awsErr("S3", c.failure).message, c.awsErr);
    EXPECT_EQ(isMissing(c.failure), c.missing) << c.failure.code;
  }
  EXPECT_TRUE(awsErr("S3", cancelledFailure()).cancelled);

  // IAM wraps its error one level deeper than S3, in an ErrorResponse, and the parser has to find
  // the code and message there as well.
  Failure iam;
  ASSERT_TRUE(parseErrorBody(
      "<ErrorResponse><Error><Type>Sender</Type><Code>NoSuchEntity</Code>"
      "<Message>The user with name x cannot be found.</Message></Error></ErrorResponse>",
      iam));
  EXPECT_EQ(awsErr("IAM", iam).message, "IAM: NoSuchEntity: The user with name x cannot be found.");
}

// Answers no real peer here gives: redirects to another region, refusals carrying the region,
// 200 answers with an <Error> body, an answer that never comes.
class FakeS3 : public ::testing::Test {
 protected:
  // No region is set, so the first request is signed for us-east-1. Calling value() relies on the
  // endpoint being valid, which holds for the fake server's own.
  Client clientFor(const std::string& endpoint) {
    Config cfg;
    cfg.endpoint = endpoint;
    cfg.credentials = {"AKID", "secret", ""};
    return Client::open(cfg).value();
  }
  // Reads the region a request was signed for out of its Authorization header. The scope is split
  // at its slashes: in "AKID/day/us-east-1/s3/aws4_request" they are at 4, 8 and 18, so 9
  // characters from position 9 give "us-east-1". An unsigned request yields an empty string. The
  // key ID must not contain a slash.
  static std::string scopeRegion(const test::FakeRequest& r) {
    std::string auth = r.header("authorization");
    size_t at = auth.find("Credential=");
    if (at == std::string::npos) return "";
    std::string scope = auth.substr(at + 11, auth.find(',', at) - at - 11);
    size_t a = scope.find('/'), b = scope.find('/', a + 1), c = scope.find('/', b + 1);
    return scope.substr(b + 1, c - b - 1);
  }
  // Shared by the tests that never cancel; the cancelling test makes its own.
  Context ctx;
};

TEST_F(FakeS3, ARequestSignedForTheWrongRegionIsSentAgainForTheBucketsRegion) {
  test::FakeHttp fake([](const test::FakeRequest& r) {
    test::FakeReply reply;
    // The reply depends on the signature alone, so repeating the request unchanged would get the
    // same 301. Only signing again for the region in the header gets through.
    if (scopeRegion(r) != "eu-central-1") {
      reply.status = 301;
      reply.headers = {{"x-amz-bucket-region", "eu-central-1"}};
      reply.body =
          "<Error><Code>PermanentRedirect</Code><Message>The bucket you are attempting to access "
          "must "
          "be addressed using the specified endpoint.</Message></Error>";
      return reply;
    }
    reply.body =
        "<CORSConfiguration><CORSRule><AllowedOrigin>*</AllowedOrigin><AllowedMethod>GET</"
        "AllowedMethod>"
        "</CORSRule></CORSConfiguration>";
    return reply;
  });
  Client c = clientFor(fake.endpoint());
  auto cors = getCORS(ctx, c, "moved");
  ASSERT_TRUE(cors.ok()) << cors.error().text();
  EXPECT_EQ(cors->size(), 1u);
  auto seen = fake.requests();
  // Exactly two requests: the redirect costs one retry, and the caller of getCORS sees only the
  // final answer.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(scopeRegion(seen[0]), "us-east-1");
  EXPECT_EQ(scopeRegion(seen[1]), "eu-central-1");
}

// The reply has no body, so there is no error code to parse and the refusal must be recognised
// from status 403. The region header counts even on a refusal, and forBucket has no other source
// for it here.
TEST_F(FakeS3, ARefusedHeadStillTellsTheBucketsRegion) {
  test::FakeHttp fake([](const test::FakeRequest&) {
    test::FakeReply reply;
    reply.status = 403;
    reply.headers = {{"x-amz-bucket-region", "ap-southeast-2"}};
    return reply;
  });
  Client c = clientFor(fake.endpoint());
  auto head = headBucket(ctx, c, "guarded");
  ASSERT_FALSE(head.ok());
  EXPECT_EQ(explain(head.error()), "access denied for these credentials");
  EXPECT_EQ(forBucket(ctx, c, "guarded").region(), "ap-southeast-2");
}

TEST_F(FakeS3, TwoHundredAnswersCarryingAnErrorAreFailures) {
  const std::string error =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>InternalError</Code>"
      "<Message>We encountered an internal error. Please try again.</Message></Error>";
  // HEAD has to succeed because writeObjectMeta asks for the object's size before it copies. A
  // length of 11 keeps it well under the copy limit, so the error body reaches the copy step.
  test::FakeHttp fake([&](const test::FakeRequest& r) {
    test::FakeReply reply;
    if (r.method == "HEAD") {
      reply.headers = {{"Content-Length", "11"}, {"ETag", "\"e\""}};
      return reply;
    }
    reply.body = error;  // 200 with an <Error>, as a copy or a completion may answer
    return reply;
  });
  Client c = clientFor(fake.endpoint());
  auto completed = completeMultipartUpload(ctx, c, "b1b", "big.bin", "up1", {{1, "\"e1\"", 5}});
  ASSERT_FALSE(completed.ok());
  EXPECT_EQ(awsErr("S3", completed.error()).message,
            "S3: InternalError: We encountered an internal error. Please try again.");
  // The same failure arrives here without the "S3: " prefix that awsErr puts in front of the
  // completion's error above.
  Status copied = writeObjectMeta(ctx, c, "b1b", "small.txt", ObjectMeta{});
  ASSERT_FALSE(copied.ok());
  EXPECT_EQ(copied.error().message,
            "InternalError: We encountered an internal error. Please try again.");
  // A plain read of such a body is the object's content, not a failure.
  auto got = getObject(ctx, c, "b1b", "error.xml");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), error);
}

TEST_F(FakeS3, ObjectsOverFiveGiBAreRefusedBeforeAnyCopy) {
  struct Case {
    std::string size;
    bool copied;
  };
  // The limit is 5 GiB, 5 * 1024^3 = 5368709120 bytes, and it is inclusive: that size is copied,
  // while one byte more is refused.
  for (const Case& c :
       std::vector<Case>{{"6000000000", false}, {"5368709121", false}, {"5368709120", true}}) {
    // A new server per size keeps the recorded requests of one case out of the next.
    test::FakeHttp fake([&](const test::FakeRequest& r) {
      test::FakeReply reply;
      if (r.method == "HEAD") reply.headers = {{"Content-Length", c.size}};
      return reply;
    });
    Status st = writeObjectMeta(ctx, clientFor(fake.endpoint()), "b1b", "huge.iso", ObjectMeta{});
    auto seen = fake.requests();
    ASSERT_FALSE(seen.empty());
    // The last request tells whether a copy was tried: a PUT follows the HEAD when the size is
    // allowed, and nothing follows it when it isn't.
    EXPECT_EQ(seen.back().method, c.copied ? "PUT" : "HEAD") << c.size;
    if (c.copied) {
      EXPECT_TRUE(st.ok()) << st.error().message;
      // Empty headers stay away, so the copy removes them; curl's own form type never slips in.
      EXPECT_EQ(seen.back().header("content-type"), "");
      EXPECT_EQ(seen.back().header("x-amz-metadata-directive"), "REPLACE");
      EXPECT_EQ(seen.back().header("x-amz-copy-source"), "b1b/huge.iso");
    } else {
      ASSERT_FALSE(st.ok());
      EXPECT_EQ(st.error().message, "objects over 5 GB can't have their metadata changed in place");
    }
  }
}

TEST_F(FakeS3, ARefusedPartIsReportedWhileTheOthersAreRead) {
  test::FakeHttp fake([](const test::FakeRequest& r) {
    test::FakeReply reply;
    auto error = [&](int status, const char* code) {
      reply.status = status;
      reply.body = std::string("<Error><Code>") + code + "</Code><Message>m</Message></Error>";
    };
    // Each setting is a subresource named in the query, so the target tells which one is being
    // read. The request matching none of the four names is answered as versioning.
    if (r.target.find("?cors") != std::string::npos)
      error(403, "AccessDenied");
    else if (r.target.find("?lifecycle") != std::string::npos)
      error(404, "NoSuchLifecycleConfiguration");
    else if (r.target.find("?policy") != std::string::npos)
      error(404, "NoSuchBucketPolicy");
    else if (r.target.find("?location") != std::string::npos)
      reply.body = "<LocationConstraint/>";
    else
      reply.body = "<VersioningConfiguration><Status>Suspended</Status></VersioningConfiguration>";
    return reply;
  });
  BucketSettings s = readSettings(ctx, clientFor(fake.endpoint()), "guarded");
  // Only the 403 lands under errors. The two 404 codes mean "not configured", so they leave empty
  // values and the stamp "none", while cors gets no stamp because its state is unknown. An empty
  // LocationConstraint reads as us-east-1.
  EXPECT_EQ(dumpCompact(toJson(s)),
            R"({"bucket":"guarded","region":"us-east-1","cors":[],"lifecycle":[],"policy":"",)"
            R"("versioning":"Suspended","errors":{"cors":"access denied for these credentials"},)"
            R"("stamps":{"lifecycle":"none","policy":"none"}})");
}

TEST_F(FakeS3, EachRequestCarriesItsDateHashAndTokenOnceAndSigned) {
  test::FakeHttp fake([](const test::FakeRequest&) { return test::FakeReply{}; });
  Config cfg;
  cfg.endpoint = fake.endpoint();
  // The slash, plus and equals signs check that the token travels as it is, without URL escaping.
  cfg.credentials = {"AKID", "secret", "session/token+="};
  Client c = Client::open(cfg).value();
  ASSERT_TRUE(putObject(ctx, c, "b1b", "k", "body").ok());
  auto seen = fake.requests();
  ASSERT_EQ(seen.size(), 1u);
  int dates = 0;
  // Walks the raw header pairs, since looking up a single value could hide a second date header.
  // Each match adds 1.
  for (const auto& [k, v] : seen[0].headers) dates += k == "x-amz-date";
  EXPECT_EQ(dates, 1);
  EXPECT_EQ(seen[0].header("x-amz-content-sha256"), sha256Hex("body"));
  EXPECT_EQ(seen[0].header("x-amz-security-token"), "session/token+=");
  std::string auth = seen[0].header("authorization");
  // The names are in the sorted order that signing requires. The comma at the end closes the list,
  // so a further signed header sorting after the token would fail the test.
  EXPECT_NE(auth.find("SignedHeaders=host;x-amz-content-sha256;x-amz-date;x-amz-security-token,"),
            std::string::npos)
      << auth;
  EXPECT_EQ(seen[0].header("content-type"), "");
}

TEST_F(FakeS3, HeadersThatWouldSplitTheRequestAreNeverSent) {
  test::FakeHttp fake([](const test::FakeRequest&) { return test::FakeReply{}; });
  Client c = clientFor(fake.endpoint());
  // A line break in a value would start a header of its own, here one that makes the object
  // public. A space, a colon or nothing at all in the name would break the header line just as
  // well.
  const std::vector<std::map<std::string, std::string>> bad = {
      {{"note", "a\r\nx-amz-acl: public-read"}}, {{"bad key", "v"}}, {{"k:x", "v"}}, {{"", "v"}}};
  for (const auto& metadata : bad) {
    auto up = createMultipartUpload(ctx, c, "b1b", "k", "text/plain", metadata);
    ASSERT_FALSE(up.ok());
    EXPECT_NE(up.error().text().find("can't be sent"), std::string::npos) << up.error().text();
  }
  // The refusal comes before anything is sent, so no upload is left open on the server.
  EXPECT_TRUE(fake.requests().empty());
}

// The server holds its reply back, so headBucket can return early only by aborting the transfer.
// Both flags are declared before the server because its handler uses them for as long as it runs.
TEST_F(FakeS3, CancellingAbortsARequestInFlight) {
  std::atomic<bool> release{false};
  std::atomic<bool> arrived{false};
  test::FakeHttp fake([&](const test::FakeRequest&) {
    arrived = true;
    // Waits at most 600 * 50 ms = 30 seconds, so a cancel that doesn't work fails the test instead
    // of hanging it.
    for (int i = 0; i < 600 && !release; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return test::FakeReply{};
  });
  Client c = clientFor(fake.endpoint());
  Context req;
  // Cancelling waits for the handler to start; an earlier cancel would only test a request that
  // was never sent.
  std::thread canceller([&] {
    while (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    req.cancel();
  });
  auto head = headBucket(req, c, "slow");
  canceller.join();
  // Lets the handler finish now instead of sleeping out its 30 seconds.
  release = true;
  ASSERT_FALSE(head.ok());
  EXPECT_TRUE(head.error().cancelled);
  EXPECT_TRUE(awsErr("S3", head.error()).cancelled);
}

}  // namespace
}  // namespace vfs::s3admin
