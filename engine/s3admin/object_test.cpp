/*
 * Checks object metadata in a round trip: objects are put with known headers, read back through
 * readObjectMeta, and rewritten in place with writeObjectMeta. The rewriting tests read the object
 * again afterwards, because a successful status alone wouldn't show what the service kept. The
 * keys include characters with a meaning in URLs, since the in-place copy names its source in a
 * header and needs its own escaping. Failures are compared by their full text, the form in which
 * callers receive them.
 */
#include "s3admin/object.h"

#include <gtest/gtest.h>

#include "s3admin/bucket.h"
#include "testsupport/motobucket.h"

namespace vfs::s3admin {
namespace {

// The tests use this bucket name literally, so it must match the one in their calls.
class ObjectMoto : public test::MotoBucketTest {
 protected:
  ObjectMoto() : MotoBucketTest("objects") {}
};

TEST_F(ObjectMoto, HeadReadsHeadersMetadataAndAnUnquotedTag) {
  ASSERT_TRUE(putObject(ctx, client, "objects", "docs/report.txt", "hello world",
                        {{"Content-Type", "text/plain"},
                         {"Cache-Control", "max-age=60"},
                         {"Content-Disposition", "attachment"},
                         {"Content-Language", "de"},
                         {"x-amz-meta-owner", "ana"}})
                  .ok());
  auto m = readObjectMeta(ctx, client, "objects", "docs/report.txt");
  ASSERT_TRUE(m.ok()) << m.error().message;
  EXPECT_EQ(m->contentType, "text/plain");
  EXPECT_EQ(m->cacheControl, "max-age=60");
  EXPECT_EQ(m->contentDisposition, "attachment");
  EXPECT_EQ(m->contentLanguage, "de");
  EXPECT_EQ(m->contentEncoding, "");
  EXPECT_EQ(m->metadata, (std::map<std::string, std::string>{{"owner", "ana"}}));
  EXPECT_EQ(m->etag, "5eb63bbbe01eeed093cb22bb8f5acdc3");  // MD5 of the content, its quotes gone
  // "hello world" has 11 bytes.
  EXPECT_EQ(m->size, 11);
  EXPECT_NE(m->lastModified, SysTime{});

  ASSERT_TRUE(putObject(ctx, client, "objects", "bare", "x").ok());
  // Without user metadata the JSON form must still hold an empty object, not null or a missing
  // key.
  Json bare = toJson(readObjectMeta(ctx, client, "objects", "bare").value());
  EXPECT_EQ(bare["metadata"], Json::object());
  EXPECT_EQ(bare["size"], 1);

  auto missing = readObjectMeta(ctx, client, "objects", "nothing-here");
  ASSERT_FALSE(missing.ok());
  // An answer to HEAD has no body, so S3's own error code can't arrive, and the text is this
  // general one.
  EXPECT_EQ(missing.error().message, "NotFound: Not Found");
}

TEST_F(ObjectMoto, MetadataIsReplacedInPlaceForKeysThatNeedEscaping) {
  // In a URL "#" and "?" would end the path, "+" may be read as a space and "%" starts an escape.
  // The last key ends in an empty segment, whose slash must not get lost.
  const std::vector<std::string> keys = {"plain.txt", "a folder/with space#hash?query+plus.txt",
                                         "deep/er/\xc3\xbc\xe2\x9c\x93 100%.bin",
                                         "trailing slash/"};
  for (const auto& key : keys) {
    ASSERT_TRUE(putObject(ctx, client, "objects", key, "payload",
                          {{"Content-Type", "text/plain"}, {"x-amz-meta-old", "1"}})
                    .ok())
        << key;
    ObjectMeta meta;
    // The blanks around the value are deliberate: the write trims them, so the type reads back as
    // "application/json".
    meta.contentType = "  application/json ";
    meta.cacheControl = "no-cache";
    meta.metadata = {{"reviewed", "yes"}};
    Status st = writeObjectMeta(ctx, client, "objects", key, meta);
    ASSERT_TRUE(st.ok()) << key << ": " << st.error().message;
    auto m = readObjectMeta(ctx, client, "objects", key);
    ASSERT_TRUE(m.ok()) << key;
    EXPECT_EQ(m->contentType, "application/json") << key;
    EXPECT_EQ(m->cacheControl, "no-cache") << key;
    // Comparing the whole map also proves that the "old" entry from the upload is gone, so
    // metadata is replaced and not merged.
    EXPECT_EQ(m->metadata, meta.metadata) << key;
    EXPECT_EQ(getObject(ctx, client, "objects", key).value(), "payload") << key;
  }
  // Empty headers and an empty metadata object remove what was there.
  ASSERT_TRUE(writeObjectMeta(ctx, client, "objects", "plain.txt", ObjectMeta{}).ok());
  auto cleared = readObjectMeta(ctx, client, "objects", "plain.txt");
  // Only the former type is ruled out, because a service may give an object sent without a type a
  // default of its own.
  EXPECT_NE(cleared->contentType, "application/json");
  EXPECT_EQ(cleared->cacheControl, "");
  EXPECT_TRUE(cleared->metadata.empty());
  // Space, "#", "?" and "+" become %20, %23, %3F and %2B, and the two UTF-8 bytes of the last
  // letter are escaped one by one, while both slashes stay.
  EXPECT_EQ(escapeKey("a folder/with space#hash?q+p/\xc3\xbc"),
            "a%20folder/with%20space%23hash%3Fq%2Bp/%C3%BC");
}

TEST_F(ObjectMoto, AnInfrequentAccessObjectKeepsItsClass) {
  ASSERT_TRUE(
      putObject(ctx, client, "objects", "cold.dat", "c", {{"x-amz-storage-class", "STANDARD_IA"}})
          .ok());
  // The record names no storage class, so the class can survive only because writeObjectMeta reads
  // it from the object first.
  ObjectMeta meta;
  meta.contentType = "application/octet-stream";
  ASSERT_TRUE(writeObjectMeta(ctx, client, "objects", "cold.dat", meta).ok());
  auto m = readObjectMeta(ctx, client, "objects", "cold.dat");
  EXPECT_EQ(m->storageClass, "STANDARD_IA");
  EXPECT_EQ(m->contentType, "application/octet-stream");
}

TEST_F(ObjectMoto, ACopyOfAMissingObjectFailsWithTheServiceText) {
  // The failure comes from the HEAD that precedes the copy, so no copy is sent.
  Status st = writeObjectMeta(ctx, client, "objects", "gone.txt", ObjectMeta{});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message, "NotFound: Not Found");
  // Deleting an absent key counts as success in S3.
  EXPECT_TRUE(deleteObject(ctx, client, "objects", "gone.txt").ok());
}

}  // namespace
}  // namespace vfs::s3admin
