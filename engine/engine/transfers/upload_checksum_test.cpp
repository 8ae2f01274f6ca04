// The engine's own multipart uploads keep the whole file's MD5 as the library's own multipart
// uploads do ("md5chksum" user metadata beside "mtime"), so checksum comparisons see a changed
// file of the same size and time. Judged by boto3 and the rclone command.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport/outside.h"
#include "testsupport/s3peers.h"
#include "testsupport/rcloneconf.h"
#include "testsupport/run.h"

namespace vfs::engine {
namespace {

TEST(UploadChecksum, MultipartUploadsKeepTheWholeFilesMd5) {
  test::MotoServer moto;
  ASSERT_EQ(moto.error(), "");
  test::TempDir root, a, b;
  const std::string conf = root.path() + "/rclone.conf";
  const std::string section = "type = s3\nprovider = Other\nendpoint = " + moto.endpoint() +
                              "\naccess_key_id = k\nsecret_access_key = s\nregion = us-east-1\n";
  std::ofstream(conf) << "[s3]\n"
                      << section << "\n[plain]\n"
                      << section << "disable_checksum = true\n";
  ASSERT_EQ(
      test::boto3(moto.endpoint(), "s3.create_bucket(Bucket='sums')\nprint(json.dumps(True))"),
      Json(true));

  // 32 MiB: the smallest file that goes up as a multipart upload of the engine's own.
  std::string data(size_t(32) << 20, '\0');
  std::mt19937_64 rng(7);
  for (size_t i = 0; i < data.size(); i += 8) *reinterpret_cast<uint64_t*>(&data[i]) = rng();
  const std::string big = a.path() + "/big.bin", other = b.path() + "/other.bin";
  std::ofstream(big, std::ios::binary) << data;
  std::ofstream(other, std::ios::binary) << data;
  auto env = test::engineEnv(root.path(), conf);
  auto cp = test::runEngine({"cp", big, "rclone:s3:sums"}, "", env);
  ASSERT_EQ(cp.status, 0) << cp.err;
  cp = test::runEngine({"cp", other, "rclone:plain:sums"}, "", env);
  ASSERT_EQ(cp.status, 0) << cp.err;

  // The stored metadata: base64 of the MD5's bytes, as the library writes it; none where the
  // connection turns checksums off.
  Json meta = test::boto3(moto.endpoint(), R"(
import base64, hashlib
want = base64.b64encode(hashlib.md5(open(')" + big +
                                               R"(', 'rb').read()).digest()).decode()
heads = [s3.head_object(Bucket='sums', Key=k) for k in ['big.bin', 'other.bin']]
print(json.dumps([want, heads[0]['Metadata'], heads[1]['Metadata'], heads[0]['ETag'].endswith('-2"')])))");
  ASSERT_TRUE(meta.is_array()) << meta.dump();
  EXPECT_EQ(meta[1].value("md5chksum", ""), meta[0]) << meta.dump();
  EXPECT_TRUE(meta[1].contains("mtime"));
  EXPECT_FALSE(meta[2].contains("md5chksum")) << meta.dump();
  EXPECT_TRUE(meta[2].contains("mtime"));
  EXPECT_EQ(meta[3], true);  // it did go up in parts

  auto sum = test::rcloneCommand(conf, {"md5sum", big});
  auto listed = test::rcloneCommand(conf, {"lsjson", "--hash", "s3:sums/big.bin"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  auto entries = parseJson(listed.out);
  ASSERT_TRUE(entries.ok() && entries->size() == 1) << listed.out;
  Json hashes = (*entries)[0]["Hashes"];
  EXPECT_EQ(hashes.is_object() ? hashes.value("md5", "") : "", sum.out.substr(0, 32)) << listed.out;
  auto check = test::rcloneCommand(conf, {"check", a.path(), "s3:sums", "--one-way"});
  EXPECT_EQ(check.status, 0) << check.err;

  // The same size and time with other content: a checksum comparison must see the change.
  struct stat st {};
  ASSERT_EQ(::stat(big.c_str(), &st), 0);
  int fd = ::open(big.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "changed", 7, 1000), 7);
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::futimens(fd, times), 0);
  ::close(fd);
  check = test::rcloneCommand(conf, {"check", a.path(), "s3:sums", "--one-way"});
  EXPECT_NE(check.status, 0) << check.err;
  EXPECT_NE(check.err.find("1 differences found"), std::string::npos) << check.err;
}

}  // namespace
}  // namespace vfs::engine
