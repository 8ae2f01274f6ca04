// Requests signed by our own SigV4 against a peer that checks every signature.
#include <gtest/gtest.h>

#include "s3admin/bucket.h"
#include "s3admin/multipart.h"
#include "s3admin/object.h"
#include "testsupport/outside.h"
#include "testsupport/s3peers.h"

namespace vfs::s3admin {
namespace {

class SignedS3rver : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(s3rver.error(), "");
    client = clientWith({"S3RVER", "S3RVER", ""});
    auto made = createBucket(ctx, client, "signed", "", "");
    ASSERT_TRUE(made.ok()) << made.error().text();
  }
  Client clientWith(Credentials creds) {
    Config cfg;
    cfg.endpoint = s3rver.endpoint();
    cfg.credentials = std::move(creds);
    return Client::open(cfg).value();
  }
  test::S3rverServer s3rver;
  Context ctx;
  Client client = Client::open(Config{}).value();
};

TEST_F(SignedS3rver, KeysAndQueriesThatNeedEncodingAreSignedCorrectly) {
  const std::vector<std::string> keys = {"dir one/a+b#c \xc3\xbc\xe2\x9c\x93.txt",
                                         "dir one/x=y;z,1 (2)", "dir one/plain", "other/~tilde"};
  for (const auto& key : keys) {
    auto put = putObject(ctx, client, "signed", key, "content of " + key,
                         {{"Content-Type", "text/plain"}, {"x-amz-meta-note", "a note"}});
    ASSERT_TRUE(put.ok()) << key << ": " << put.error().text();
    auto got = getObject(ctx, client, "signed", key);
    ASSERT_TRUE(got.ok()) << key << ": " << got.error().text();
    EXPECT_EQ(*got, "content of " + key);
    auto head = headObject(ctx, client, "signed", key);
    ASSERT_TRUE(head.ok()) << key << ": " << head.error().text();
    EXPECT_EQ(head->contentType, "text/plain");
  }
  // list-type, prefix and max-keys must be signed in sorted order. (This peer can't make
  // continuation tokens on Node 20, so the page holds everything; paging is tried on moto.)
  auto page = listObjectsV2(ctx, client, "signed", "dir one/", "", 10);
  ASSERT_TRUE(page.ok()) << page.error().text();
  std::vector<std::string> listed;
  for (const auto& o : page->objects) listed.push_back(o.key);
  EXPECT_EQ(listed, (std::vector<std::string>{keys[0], keys[2], keys[1]}));

  // A bare sub-resource with a body and its Content-MD5.
  std::vector<CORSRule> cors = {{"", {"https://app.example"}, {"GET", "PUT"}, {"*"}, {}, 600}};
  Status st = writeCORS(ctx, client, "signed", cors);
  ASSERT_TRUE(st.ok()) << st.error().message;
  auto back = getCORS(ctx, client, "signed");
  ASSERT_TRUE(back.ok()) << back.error().text();
  EXPECT_EQ(back.value(), cors);
}

TEST_F(SignedS3rver, MultipartQueriesAndSessionTokensAreSigned) {
  const std::string key = "big files/part+1 #2.bin";
  auto id = createMultipartUpload(ctx, client, "signed", key, "application/octet-stream",
                                  {{"mtime", "12.5"}});
  ASSERT_TRUE(id.ok()) << id.error().text();
  const std::string a(5 * 1024 * 1024, 'a');
  auto e1 = uploadPart(ctx, client, "signed", key, *id, 1, a);
  ASSERT_TRUE(e1.ok()) << e1.error().text();
  auto e2 = uploadPart(ctx, client, "signed", key, *id, 2, "end");
  ASSERT_TRUE(e2.ok()) << e2.error().text();
  auto done = completeMultipartUpload(ctx, client, "signed", key, *id, {{2, *e2, 3}, {1, *e1, 0}});
  ASSERT_TRUE(done.ok()) << done.error().text();
  EXPECT_EQ(getObject(ctx, client, "signed", key)->size(), a.size() + 3);

  Client withToken =
      clientWith({"S3RVER", "S3RVER", "FwoGZXIvYXdzEJr//////////wEaDH+token/with=specials"});
  auto put = putObject(ctx, withToken, "signed", "token.txt", "t");
  EXPECT_TRUE(put.ok()) << put.error().text();
}

// User metadata outside ASCII travels as RFC 2047 encoded words (which a signature check
// accepts) and reads back as written; words written by another client in UTF-8 or Latin-1, in B or
// Q form, are decoded too. Python's email.header judges what was stored.
TEST_F(SignedS3rver, MetadataOutsideAsciiIsSentAsEncodedWordsAndDecodedOnRead) {
  ASSERT_TRUE(putObject(ctx, client, "signed", "m.txt", "m").ok());
  ObjectMeta meta;
  meta.metadata = {{"title",
                    "Gr\xc3\xbc\xc3\x9f"
                    "e aus \xe6\x9d\xb1\xe4\xba\xac"},
                   {"plain", "just ascii, =? kept"},
                   {"long", std::string(40, 'x') + [] {
                      std::string u;
                      for (int i = 0; i < 40; i++) u += "\xc3\xbc";
                      return u;
                    }()}};
  Status st = writeObjectMeta(ctx, client, "signed", "m.txt", meta);
  ASSERT_TRUE(st.ok()) << st.error().message;
  auto head = readObjectMeta(ctx, client, "signed", "m.txt");
  ASSERT_TRUE(head.ok()) << head.error().message;
  EXPECT_EQ(head->metadata, meta.metadata);

  Json stored = test::boto3(s3rver.endpoint(), R"(
from email.header import decode_header, make_header
m = s3.head_object(Bucket='signed', Key='m.txt')['Metadata']
print(json.dumps({k: [v.isascii(), str(make_header(decode_header(v)))] for k, v in m.items()})))",
                            "S3RVER", "S3RVER");
  ASSERT_TRUE(stored.is_object()) << stored.dump();
  for (const auto& [k, v] : meta.metadata) {
    EXPECT_EQ(stored[k][0], true) << k;
    EXPECT_EQ(stored[k][1], v) << k;
  }

  Json other = test::boto3(s3rver.endpoint(), R"(
from email.header import Header
s3.put_object(Bucket='signed', Key='o.txt', Body=b'o', Metadata={
    'utf8': Header('Gr\u00fc\u00dfe \u6771\u4eac', 'utf-8').encode(),
    'latin': Header('Gr\u00fc\u00dfe', 'iso-8859-1').encode(),
    'mixed': 'a ' + Header('\u00fc', 'utf-8').encode() + ' b'})
print(json.dumps(s3.head_object(Bucket='signed', Key='o.txt')['Metadata'])))",
                           "S3RVER", "S3RVER");
  ASSERT_EQ(other["latin"], "=?iso-8859-1?q?Gr=FC=DFe?=") << other.dump();
  auto read = readObjectMeta(ctx, client, "signed", "o.txt");
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read->metadata, (std::map<std::string, std::string>{{"utf8",
                                                                 "Gr\xc3\xbc\xc3\x9f"
                                                                 "e \xe6\x9d\xb1\xe4\xba\xac"},
                                                                {"latin",
                                                                 "Gr\xc3\xbc\xc3\x9f"
                                                                 "e"},
                                                                {"mixed", "a \xc3\xbc b"}}));
}

TEST_F(SignedS3rver, AWrongSecretIsRefused) {
  Client wrong = clientWith({"S3RVER", "not the secret", ""});
  auto put = putObject(ctx, wrong, "signed", "nope.txt", "x");
  ASSERT_FALSE(put.ok());
  EXPECT_EQ(put.error().code, "SignatureDoesNotMatch") << put.error().text();
  EXPECT_EQ(put.error().status, 403);
}

}  // namespace
}  // namespace vfs::s3admin
