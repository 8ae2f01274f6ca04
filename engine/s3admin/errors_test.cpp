// Service error codes as sentences: the storage library's texts and this engine's own S3 and IAM
// failures read back, and the messages of bucket.delete and bucket.get against moto
// through `vantrelfs serve`.
#include "s3admin/errors.h"

#include <fstream>

#include <gtest/gtest.h>

#include "base/json.h"
#include "s3admin/bucket.h"
#include "testsupport/s3peers.h"
#include "testsupport/run.h"
#include "testsupport/serve.h"

namespace vfs::s3admin {
namespace {

// Expected both from the library's text and from a real refused deletion, so the two routes can't
// drift apart in wording.
const char* const kNotEmpty =
    "The bucket isn't empty: delete its objects first, or delete it with everything in it.";

// Runs whole error texts through readableLibraryText and compares the complete result, covering
// each way out: sentence, service's own words, host advice and unchanged text.
TEST(ReadableErrors, LibraryTexts) {
  struct Case {
    std::string text, readable;
  };
  // The rows vary the parts that the parser has to cope with: an empty host id, words in front of
  // the code, a request id that ends the text, and a message with a colon of its own. In that last
  // one, "QuotaExceeded: Bucket quota: reached", the code must end at the first colon.
  const std::vector<Case> cases = {
      {"BucketNotEmpty: The bucket you tried to delete is not empty\n\tstatus code: 409, request "
       "id: 2Wx2x5DtFT, host id: ",
       kNotEmpty},
      {"failed to delete: NoSuchBucket: The specified bucket does not exist\n\tstatus code: 404, "
       "request id: R1, host id: H1",
       "The bucket no longer exists."},
      {"InvalidAccessKeyId: The AWS Access Key Id you provided does not exist in our records.\n\t"
       "status code: 403, request id: R2, host id: H2",
       "The service doesn't know this access key ID: check the key in the connection's settings."},
      {"SignatureDoesNotMatch: The request signature we calculated does not match\n\tstatus "
       "code: 403, request id: R3",
       "The secret access key doesn't belong to this access key ID: check the secret in the "
       "connection's settings."},
      {"AccessDenied: Access Denied\n\tstatus code: 403, request id: R4, host id: H4",
       "Access denied: this connection's key isn't allowed to do this."},
      {"NoSuchKey: The specified key does not exist.\n\tstatus code: 404, request id: R5",
       "The file no longer exists."},
      // A code without a sentence keeps the service's words, without the status line.
      {"QuotaExceeded: Bucket quota: reached\n\tstatus code: 403, request id: R6",
       "QuotaExceeded: Bucket quota: reached"},
      {"RequestError: send request failed\ncaused by: Get \"http://src.127.0.0.1:45871/?list-"
       "type=2\": dial tcp: lookup src.127.0.0.1 on 10.255.255.53:53: no such host",
       "The server has no address \"src.127.0.0.1\" (the bucket's name in front of the "
       "server's): turn on \"Path-style addressing\" under \"Show advanced options\" in the "
       "connection's settings."},
      {"RequestError: send request failed\ncaused by: Get \"https://src.s3.example.lan/\": dial "
       "tcp: lookup src.s3.example.lan: no such host",
       "The server name \"src.s3.example.lan\" can't be found: check the endpoint, or turn on "
       "\"Path-style addressing\" under \"Show advanced options\" in the connection's settings."},
      // Texts of other backends stay as they are.
      {"directory not found", "directory not found"},
      {"dial tcp: lookup sftp.example.lan: no such host",
       "dial tcp: lookup sftp.example.lan: no such host"},
  };
  for (const auto& c : cases) {
    std::string got = readableLibraryText(c.text);
    EXPECT_EQ(got, c.readable) << c.text;
    // Holds for every row, so a request id never reaches the user by any of the routes.
    EXPECT_EQ(got.find("request id"), std::string::npos);
  }
  // The sentence hides the status and request id, so they are checked on the parsed failure
  // directly.
  Failure f;
  ASSERT_TRUE(parseLibraryText(cases[0].text, f));
  EXPECT_EQ(f.code, "BucketNotEmpty");
  EXPECT_EQ(f.status, 409);
  EXPECT_EQ(f.requestId, "2Wx2x5DtFT");
}

// Covers failures of the engine's own client, which arrive already split into fields. The bucket
// is named only when the caller passes it.
TEST(ReadableErrors, ServiceFailures) {
  Failure gone;
  gone.status = 404;
  gone.code = "NoSuchBucket";
  gone.message = "The specified bucket does not exist";
  EXPECT_EQ(readableError("S3", gone, "photos").message, "The bucket \"photos\" no longer exists.");
  // The copy keeps the old message about a missing bucket, which shows that the sentence depends
  // on the code alone.
  Failure owned = gone;
  owned.code = "BucketAlreadyOwnedByYou";
  EXPECT_EQ(readableError("S3", owned).message, "You already have a bucket of this name.");
  owned.code = "BucketAlreadyExists";
  EXPECT_EQ(readableError("S3", owned).message,
            "Another account already has a bucket of this name: bucket names are shared by every "
            "account of the service, so choose another one.");
  // A code without a sentence falls back to awsErr: operation, code and the service's message.
  Failure other = gone;
  other.code = "SomethingNew";
  other.message = "m";
  EXPECT_EQ(readableError("S3", other).message, "S3: SomethingNew: m");
  EXPECT_TRUE(readableError("S3", cancelledFailure()).cancelled);
  // The request id of an <Error> body is kept for the log.
  Failure parsed;
  ASSERT_TRUE(parseErrorBody(
      "<Error><Code>NoSuchKey</Code><Message>m</Message><RequestId>ABC</RequestId></Error>",
      parsed));
  EXPECT_EQ(parsed.requestId, "ABC");
}

// Runs the complete path from a request to the serve process, through the engine, to a local S3
// server. Every test gets its own server, directory and session, so buckets don't carry over.
class ReadableErrorsMoto : public ::testing::Test {
 protected:
  // The order is fixed: the S3 server must be up before its endpoint can be written to the
  // configuration, and the configuration must exist before the session that is pointed at it
  // starts.
  void SetUp() override {
    ASSERT_EQ(m_moto.error(), "");
    // The temporary stream is closed at the end of the statement, so the file is complete when the
    // session reads it.
    std::ofstream(m_root.path() + "/rclone.conf")
        << "[m]\ntype = s3\nprovider = Other\nendpoint = " << m_moto.endpoint()
        << "\naccess_key_id = k\nsecret_access_key = s\nregion = us-east-1\n";
    // The root, cache and configuration all lie in the temporary directory, which keeps the test
    // away from the user's own connections.
    m_session = std::make_unique<test::ServeSession>(std::map<std::string, std::string>{
        {"VANTRELFS_ROOT", m_root.path()},
        {"VANTRELFS_CACHE", m_root.path() + "/cache"},
        {"VANTRELFS_NO_KEYCHAIN", "1"},
        {"VANTRELFS_RCLONE_CONFIG", m_root.path() + "/rclone.conf"}});
    ASSERT_TRUE(m_session->started());
  }
  // Sends one request for connection "m" and returns its error text, empty on success. The
  // parameters are taken by value, so adding the connection doesn't change the caller's object.
  std::string error(const std::string& method, Json params) {
    params["connection"] = "rclone:m";
    return test::replyError(m_session->request(++m_nextId, method, params));
  }

  // Members are destroyed in reverse order, so the session goes first, while its directory and the
  // S3 server still exist.
  test::MotoServer m_moto;
  test::TempDir m_root;
  std::unique_ptr<test::ServeSession> m_session;
  // Incremented before each use, so ids start at 1 and don't repeat within a session.
  int64_t m_nextId = 0;
};

// The bucket is made through the session but filled by a separate client, so the refusal has to
// come from the S3 server and not from anything the session remembers.
TEST_F(ReadableErrorsMoto, RefusalsReadAsSentences) {
  ASSERT_EQ(error("bucket.create", {{"bucket", "full"}}), "");
  Config cfg;
  cfg.endpoint = m_moto.endpoint();
  cfg.credentials = {"k", "s", ""};
  Client s3 = Client::open(cfg).value();
  // Any object will do: one byte is enough to make the deletion fail as not empty.
  Request put;
  put.method = "PUT";
  put.bucket = "full";
  put.key = "a.txt";
  put.body = "x";
  ASSERT_TRUE(s3.send(Context(), put).ok());

  EXPECT_EQ(error("bucket.delete", {{"bucket", "full"}}), kNotEmpty);
  // A refused deletion must leave the bucket in place, which is asked of the server directly.
  EXPECT_TRUE(headBucket(Context(), s3, "full").ok());

  // A bucket deleted behind the caller: one failure, not one per part of the settings.
  EXPECT_EQ(error("bucket.get", {{"path", "gone"}}), "The bucket \"gone\" no longer exists.");
  // The counterpart: the bucket exists but none of its settings were made, and that must not count
  // as an error.
  EXPECT_EQ(error("bucket.get", {{"path", "full"}}), "");
}

}  // namespace
}  // namespace vfs::s3admin
