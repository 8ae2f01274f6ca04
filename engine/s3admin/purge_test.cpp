/*
 * Fills a versioned bucket through boto3, empties it with abortUploads and deleteEveryVersion, and
 * counts what is left through boto3 again. Seeding and checking thus don't depend on the client
 * under test. The small page size makes both loops go round more than once.
 */
#include "s3admin/purge.h"

#include <gtest/gtest.h>

#include "testsupport/motobucket.h"
#include "testsupport/outside.h"

namespace vfs::s3admin {
namespace {

// The Python scripts spell out this bucket name too, so it has to change in all places at once.
class PurgeMoto : public test::MotoBucketTest {
 protected:
  PurgeMoto() : MotoBucketTest("kept") {}
};

// A bucket that keeps versions, with old versions, delete markers and unfinished uploads, listed
// in pages of two: afterwards boto3 finds nothing left in it, and the bucket itself is still there.
TEST_F(PurgeMoto, EveryVersionMarkerAndUnfinishedUploadGoes) {
  Json seeded = test::boto3(moto.endpoint(), R"(
s3.put_bucket_versioning(Bucket='kept', VersioningConfiguration={'Status': 'Enabled'})
for key in ['a', 'b c+d', 'deep/e#f', 'g']:
    s3.put_object(Bucket='kept', Key=key, Body=b'1')
    s3.put_object(Bucket='kept', Key=key, Body=b'22')
s3.delete_object(Bucket='kept', Key='a')
s3.delete_object(Bucket='kept', Key='g')
for key in ['big.bin', 'big.bin', 'other/x y.bin']:
    u = s3.create_multipart_upload(Bucket='kept', Key=key)
    s3.upload_part(Bucket='kept', Key=key, UploadId=u['UploadId'], PartNumber=1, Body=b'part')
r = s3.list_object_versions(Bucket='kept')
print(json.dumps([len(r.get('Versions', [])), len(r.get('DeleteMarkers', [])),
                  len(s3.list_multipart_uploads(Bucket='kept').get('Uploads', []))])))");
  // Four keys written twice give 8 versions, the two plain deletes add 2 markers, and 3 uploads
  // stay open, two of them for the same key. Checking this first keeps the test from passing on an
  // empty bucket.
  ASSERT_EQ(seeded, Json({8, 2, 3})) << seeded.dump();

  Status aborted = abortUploads(ctx, client, "kept", 2);
  ASSERT_TRUE(aborted.ok()) << aborted.error().message;
  Status deleted = deleteEveryVersion(ctx, client, "kept", 2);
  ASSERT_TRUE(deleted.ok()) << deleted.error().message;

  Json left = test::boto3(moto.endpoint(), R"(
r = s3.list_object_versions(Bucket='kept')
print(json.dumps([len(r.get('Versions', [])), len(r.get('DeleteMarkers', [])),
                  len(s3.list_multipart_uploads(Bucket='kept').get('Uploads', [])),
                  s3.head_bucket(Bucket='kept')['ResponseMetadata']['HTTPStatusCode']])))");
  // The three zeros are versions, markers and uploads; 200 is the status of the bucket itself.
  EXPECT_EQ(left, Json({0, 0, 0, 200})) << left.dump();

  Status missing = deleteEveryVersion(ctx, client, "no-such-bucket");
  ASSERT_FALSE(missing.ok());
  // rfind with position 0 can match only at the start, so this tests that the message begins with
  // the code.
  EXPECT_EQ(missing.error().message.rfind("NoSuchBucket", 0), 0u) << missing.error().message;
}

}  // namespace
}  // namespace vfs::s3admin
