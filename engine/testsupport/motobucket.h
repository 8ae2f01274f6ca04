// An S3 client on a moto peer, with one bucket made for each test.
#pragma once

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "base/context.h"
#include "s3admin/bucket.h"
#include "s3admin/client.h"
#include "testsupport/s3peers.h"

namespace vfs::test {

// A client of the S3 peer at endpoint with moto's credentials (moto takes any and checks no
// signature).
inline s3admin::Client motoClient(const std::string& endpoint,
                                  const std::string& region = "us-east-1") {
  s3admin::Config cfg;
  cfg.endpoint = endpoint;
  cfg.region = region;
  cfg.credentials = {"testing", "testing", ""};
  auto c = s3admin::Client::open(cfg);
  EXPECT_TRUE(c.ok());
  return c.value();
}

// A moto peer of its own for each test, a client of it, and the bucket named by the test class,
// created before the test runs.
class MotoBucketTest : public ::testing::Test {
 protected:
  explicit MotoBucketTest(std::string bucket) : m_bucket(std::move(bucket)) {}

  void SetUp() override {
    ASSERT_EQ(moto.error(), "");
    ASSERT_TRUE(s3admin::createBucket(ctx, client, m_bucket, "", "").ok());
  }

  MotoServer moto;
  Context ctx;
  s3admin::Client client = motoClient(moto.endpoint());

 private:
  std::string m_bucket;
};

}  // namespace vfs::test
