#include "s3admin/records.h"

#include <gtest/gtest.h>

namespace vfs::s3admin {
namespace {

TEST(S3Records, JsonKeysInOrderWithEmptyMembersLeftOut) {
  CORSRule bare{"", {"*"}, {"GET"}, {}, {}, std::nullopt};
  EXPECT_EQ(dumpCompact(toJson(bare)), R"({"allowedOrigins":["*"],"allowedMethods":["GET"]})");
  bare.maxAgeSeconds = 0;  // a max age of 0 is a value, not an absence
  EXPECT_EQ(dumpCompact(toJson(bare)),
            R"({"allowedOrigins":["*"],"allowedMethods":["GET"],"maxAgeSeconds":0})");
  CORSRule full{"r1", {"https://a"}, {"PUT"}, {"x-h"}, {"ETag"}, 60};
  EXPECT_EQ(
      dumpCompact(toJson(full)),
      R"({"id":"r1","allowedOrigins":["https://a"],"allowedMethods":["PUT"],"allowedHeaders":["x-h"],)"
      R"("exposeHeaders":["ETag"],"maxAgeSeconds":60})");
  LifecycleRule rule{"r", false, "", 0, 0, 0, 0, ""};
  EXPECT_EQ(dumpCompact(toJson(rule)), R"({"id":"r","enabled":false,"prefix":""})");
  rule = {"r", true, "logs/", 1, 2, 3, 4, "GLACIER"};
  EXPECT_EQ(
      dumpCompact(toJson(rule)),
      R"({"id":"r","enabled":true,"prefix":"logs/","expirationDays":1,"noncurrentExpirationDays":2,)"
      R"("abortIncompleteDays":3,"transitionDays":4,"transitionStorageClass":"GLACIER"})");

  BucketSettings s;
  s.bucket = "b";
  s.errors = {{"versioning", "v"}, {"cors", "access denied for these credentials"}};
  EXPECT_EQ(dumpCompact(toJson(s)),
            R"({"bucket":"b","cors":[],"lifecycle":[],"policy":"","versioning":"",)"
            R"("errors":{"cors":"access denied for these credentials","versioning":"v"}})");

  ObjectMeta m;
  EXPECT_EQ(dumpCompact(toJson(m)),
            R"({"contentType":"","cacheControl":"","contentDisposition":"","contentEncoding":"",)"
            R"("contentLanguage":"","metadata":{},"size":0})");
  m.etag = "abc";
  m.storageClass = "STANDARD_IA";
  m.versionId = "v1";
  m.size = 6000000000;
  m.lastModified = SysTime(std::chrono::seconds(1700000000));
  Json j = toJson(m);
  EXPECT_EQ(j["etag"], "abc");
  EXPECT_EQ(j["size"], 6000000000LL);
  EXPECT_EQ(j["lastModified"], "2023-11-14T22:13:20Z");
  ObjectMeta back;
  Decoder d(j);
  decode(d, back);
  ASSERT_TRUE(d.ok()) << d.error();
  EXPECT_EQ(back.lastModified, m.lastModified);
  EXPECT_EQ(back.size, m.size);
}

TEST(S3Records, AnUpdateWritesOnlyThePartsPresentAndNotNull) {
  struct Case {
    const char* params;
    bool cors, lifecycle, policy, versioning;
  };
  const std::vector<Case> cases = {
      {R"({"connection":"c","path":"b"})", false, false, false, false},
      {R"({"CORS":null,"lifecycle":null,"policy":null,"versioning":null})", false, false, false,
       false},
      {R"({"cors":[],"Lifecycle":[],"policy":"","versioning":false})", true, true, true, true},
  };
  for (const auto& c : cases) {
    BucketUpdate u;
    Json params = parseJson(c.params).value();  // the decoder keeps a reference
    Decoder d(params);
    decode(d, u);
    ASSERT_TRUE(d.ok()) << d.error();
    EXPECT_EQ(u.cors.has_value(), c.cors) << c.params;
    EXPECT_EQ(u.lifecycle.has_value(), c.lifecycle) << c.params;
    EXPECT_EQ(u.policy.has_value(), c.policy) << c.params;
    EXPECT_EQ(u.versioning.has_value(), c.versioning) << c.params;
    if (c.cors) EXPECT_TRUE(u.cors->empty());
  }
  BucketUpdate u;
  Json one =
      parseJson(R"({"cors":[{"allowedOrigins":["*"],"allowedMethods":["GET"],"maxAgeSeconds":5}]})")
          .value();
  Decoder d(one);
  decode(d, u);
  ASSERT_TRUE(d.ok());
  ASSERT_EQ(u.cors->size(), 1u);
  EXPECT_EQ((*u.cors)[0].maxAgeSeconds, 5);

  BucketUpdate bad;
  Json wrong = parseJson(R"({"lifecycle":[{"expirationDays":"ten"}]})").value();
  Decoder b(wrong);
  decode(b, bad);
  EXPECT_FALSE(b.ok());

  MetaUpdate m;
  Json meta =
      parseJson(
          R"({"connection":"c","path":"b/k","meta":{"contentType":"text/plain","metadata":{"a":"1"}}})")
          .value();
  Decoder md(meta);
  decode(md, m);
  ASSERT_TRUE(md.ok()) << md.error();
  EXPECT_EQ(m.meta.contentType, "text/plain");
  EXPECT_EQ(m.meta.metadata.at("a"), "1");
}

}  // namespace
}  // namespace vfs::s3admin
