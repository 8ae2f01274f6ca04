// Requests signed by our own SigV4 against a peer that checks every signature.
#include <gtest/gtest.h>

#include "s3admin/bucket.h"
#include "s3admin/multipart.h"
#include "s3admin/object.h"
#include "testsupport/peers_s3.h"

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
    const std::vector<std::string> keys = {"dir one/a+b#c \xc3\xbc\xe2\x9c\x93.txt", "dir one/x=y;z,1 (2)",
                                           "dir one/plain", "other/~tilde"};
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
    Status st = PutCORS(ctx, client, "signed", cors);
    ASSERT_TRUE(st.ok()) << st.error().message;
    auto back = getCORS(ctx, client, "signed");
    ASSERT_TRUE(back.ok()) << back.error().text();
    EXPECT_EQ(back.value(), cors);
}

TEST_F(SignedS3rver, MultipartQueriesAndSessionTokensAreSigned) {
    const std::string key = "big files/part+1 #2.bin";
    auto id = createMultipartUpload(ctx, client, "signed", key, "application/octet-stream", {{"mtime", "12.5"}});
    ASSERT_TRUE(id.ok()) << id.error().text();
    const std::string a(5 * 1024 * 1024, 'a');
    auto e1 = uploadPart(ctx, client, "signed", key, *id, 1, a);
    ASSERT_TRUE(e1.ok()) << e1.error().text();
    auto e2 = uploadPart(ctx, client, "signed", key, *id, 2, "end");
    ASSERT_TRUE(e2.ok()) << e2.error().text();
    auto done = completeMultipartUpload(ctx, client, "signed", key, *id, {{2, *e2, 3}, {1, *e1, 0}});
    ASSERT_TRUE(done.ok()) << done.error().text();
    EXPECT_EQ(getObject(ctx, client, "signed", key)->size(), a.size() + 3);

    Client withToken = clientWith({"S3RVER", "S3RVER", "FwoGZXIvYXdzEJr//////////wEaDH+token/with=specials"});
    auto put = putObject(ctx, withToken, "signed", "token.txt", "t");
    EXPECT_TRUE(put.ok()) << put.error().text();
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
