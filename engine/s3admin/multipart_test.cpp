/*
 * Drives multipart uploads, prefix listings and batch deletion through the client against the
 * bucket of the test fixture, which also supplies ctx and client. The upload test follows one
 * upload id from creation through parts and listings to completion, then reads the finished object
 * back. The abort test ends an upload early and checks the error that its id gives afterwards. The
 * listing test feeds the keys it gathered page by page straight into the batch deletion, so a key
 * mangled on the way would survive and show up in the last listing.
 */
#include "s3admin/multipart.h"

#include <gtest/gtest.h>

#include "s3admin/bucket.h"
#include "s3admin/object.h"
#include "testsupport/motobucket.h"

namespace vfs::s3admin {
namespace {

// The name given to the base class is the bucket that the tests address literally, so both must
// change together.
class MultipartMoto : public test::MotoBucketTest {
 protected:
  MultipartMoto() : MotoBucketTest("uploads") {}
};

TEST_F(MultipartMoto, PartsAreListedPageByPageAndCompletedInOrder) {
  const std::string key = "backups/disk image 1.bin";
  auto id = createMultipartUpload(ctx, client, "uploads", key, "application/octet-stream",
                                  {{"mtime", "1700000000.5"}});
  ASSERT_TRUE(id.ok()) << id.error().text();
  const size_t big = 5 * 1024 * 1024;  // the smallest part but the last
  const std::vector<std::string> bodies = {std::string(big, 'a'), std::string(big, 'b'), "tail"};
  std::vector<UploadedPart> sent;
  // Part numbers count from 1 and bodies from 0, hence n - 1. The list sent stays in the order 3,
  // 1, 2 and goes to the completion like that, although S3 wants the parts of a completion in
  // ascending order.
  for (int n : {3, 1, 2}) {  // parts may arrive in any order
    auto etag = uploadPart(ctx, client, "uploads", key, *id, n, bodies[n - 1]);
    ASSERT_TRUE(etag.ok()) << etag.error().text();
    sent.push_back({n, *etag, static_cast<int64_t>(bodies[n - 1].size())});
  }
  // Marker 0 lies before part 1, so a page of two holds parts 1 and 2 and leaves part 3. The next
  // marker is the last number listed, 2.
  auto first = listParts(ctx, client, "uploads", key, *id, 0, 2);
  ASSERT_TRUE(first.ok()) << first.error().text();
  EXPECT_TRUE(first->truncated);
  EXPECT_EQ(first->parts.size(), 2u);
  EXPECT_EQ(first->nextMarker, 2);
  // Pages of one part can't hold all three, so this succeeds only if the markers are followed to
  // the end.
  auto all = listAllParts(ctx, client, "uploads", key, *id, 1);
  ASSERT_TRUE(all.ok());
  ASSERT_EQ(all->size(), 3u);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ((*all)[i].number, i + 1);
    EXPECT_EQ((*all)[i].size, static_cast<int64_t>(bodies[i].size()));
  }
  auto etag = completeMultipartUpload(ctx, client, "uploads", key, *id, sent);
  ASSERT_TRUE(etag.ok()) << etag.error().text();
  EXPECT_NE(etag->find("-3"), std::string::npos) << *etag;  // a multipart tag counts its parts
  auto head = readObjectMeta(ctx, client, "uploads", key);
  ASSERT_TRUE(head.ok());
  // Two parts of 5242880 bytes and the 4 bytes of "tail" make 10485764.
  EXPECT_EQ(head->size, static_cast<int64_t>(2 * big + 4));
  EXPECT_EQ(head->contentType, "application/octet-stream");
  EXPECT_EQ(head->metadata.at("mtime"), "1700000000.5");
  // Skipping both big parts must land exactly on the last one, which shows that the parts were
  // joined by number and not by arrival.
  EXPECT_EQ(getObject(ctx, client, "uploads", key)->substr(2 * big), "tail");
}

TEST_F(MultipartMoto, AnAbortedUploadIsGone) {
  auto id = createMultipartUpload(ctx, client, "uploads", "k.bin", "", {});
  ASSERT_TRUE(id.ok());
  ASSERT_TRUE(uploadPart(ctx, client, "uploads", "k.bin", *id, 1, "data").ok());
  ASSERT_TRUE(abortMultipartUpload(ctx, client, "uploads", "k.bin", *id).ok());
  auto listed = listParts(ctx, client, "uploads", "k.bin", *id, 0);
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error().code, "NoSuchUpload") << listed.error().text();
  EXPECT_EQ(awsErr("S3", listed.error()).message, "S3: " + listed.error().text());
}

TEST_F(MultipartMoto, ObjectsAreListedPageByPageUnderAPrefixAndDeletedInABatch) {
  // The keys stand in UTF-8 byte order, the order in which S3 lists them, so the result can be
  // compared without sorting. The one outside the prefix must stay last, because the comparison
  // drops the last element.
  std::vector<std::string> keys = {"p/a", "p/b c", "p/d+e", "p/f#g", "p/\xc3\xa9", "q/outside"};
  for (const auto& k : keys) ASSERT_TRUE(putObject(ctx, client, "uploads", k, "v").ok()) << k;
  std::vector<std::string> listed;
  std::string token;
  int pages = 0;
  do {
    auto page = listObjectsV2(ctx, client, "uploads", "p/", token, 2);
    ASSERT_TRUE(page.ok()) << page.error().text();
    for (const auto& o : page->objects) {
      listed.push_back(o.key);
      EXPECT_EQ(o.size, 1);
      EXPECT_NE(o.lastModified, SysTime{});
    }
    // An empty token both starts the listing and ends the loop. Five matching keys in pages of two
    // come as 2, 2 and 1, so three pages; the limit of 10 stops a listing that never ends.
    token = page->truncated ? page->nextToken : "";
    pages++;
  } while (!token.empty() && pages < 10);
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(listed, std::vector<std::string>(keys.begin(), keys.end() - 1));

  auto failed = deleteObjects(ctx, client, "uploads", listed);
  ASSERT_TRUE(failed.ok()) << failed.error().text();
  // The call can succeed as a whole while single keys are refused, so the returned list has to be
  // checked too.
  EXPECT_TRUE(failed->empty());
  auto rest = listObjectsV2(ctx, client, "uploads", "", "");
  ASSERT_TRUE(rest.ok());
  ASSERT_EQ(rest->objects.size(), 1u);
  EXPECT_EQ(rest->objects[0].key, "q/outside");
}

}  // namespace
}  // namespace vfs::s3admin
