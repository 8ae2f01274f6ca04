#include "s3admin/sigv4.h"

#include <gtest/gtest.h>

namespace vfs::s3admin {
namespace {

struct Vector {
  const char* name;
  const char* method;
  const char* path;
  Pairs query;
  Pairs extraHeaders;
  std::string body;
  const char* signature;
};

// The generic AWS Signature Version 4 test suite: AKIDEXAMPLE, region us-east-1, service "service",
// 2015-08-30 12:36:00 UTC, host example.amazonaws.com, headers host and x-amz-date.
TEST(SigV4, PublishedTestSuiteVectors) {
  const std::string unreservedChars =
      "-._~0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const std::vector<Vector> vectors = {
      {"get-vanilla",
       "GET",
       "/",
       {},
       {},
       "",
       "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"},
      {"get-vanilla-empty-query-key",
       "GET",
       "/",
       {{"Param1", "value1"}},
       {},
       "",
       "a67d582fa61cc504c4bae71f336f98b97f1ea3c7a6bfe1b6e45aec72011b9aeb"},
      {"get-vanilla-query-order-key",
       "GET",
       "/",
       {{"Param2", "value2"}, {"Param1", "value1"}},
       {},
       "",
       "b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500"},
      {"get-vanilla-query-unreserved",
       "GET",
       "/",
       {{unreservedChars, unreservedChars}},
       {},
       "",
       "9c3e54bfcdf0b19771a7f523ee5669cdf59bc7cc0884027167c21bb143a40197"},
      {"get-unreserved",
       "GET",
       "/-._~0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz",
       {},
       {},
       "",
       "07ef7494c76fa4850883e2b006601f940f8a34d404d0cfa977f52a65bbf5f24f"},
      {"get-space",
       "GET",
       "/example space/",
       {},
       {},
       "",
       "652487583200325589f1fba4c7e578f72c47cb61beeca81406b39ddec1366741"},
      {"get-utf8",
       "GET",
       "/\xe1\x88\xb4",
       {},
       {},
       "",
       "8318018e0b0f223aa2bbf98705b62bb787dc9c0e678f255a891fd03141be5d85"},
      {"post-vanilla",
       "POST",
       "/",
       {},
       {},
       "",
       "5da7c1a2acd57cee7505fc6676e4e544621c30862966e37dddb68e92efbe5d6b"},
      {"post-vanilla-query",
       "POST",
       "/",
       {{"Param1", "value1"}},
       {},
       "",
       "28038455d6de14eafc1f9222cf5aa6f1a96197d7deb8263271d420d138af7f11"},
      {"post-x-www-form-urlencoded",
       "POST",
       "/",
       {},
       {{"Content-Type", "application/x-www-form-urlencoded"}},
       "Param1=value1",
       "ff11897932ad3f4e8b18135d722051e5ac45fc38421b1da7b9d196a0fe09473a"},
      {"post-x-www-form-urlencoded-parameters",
       "POST",
       "/",
       {},
       {{"Content-Type", "application/x-www-form-urlencoded; charset=utf8"}},
       "Param1=value1",
       "1a72ec8f64bd914b0e42e42607c7fbce7fb2c7465f63e3092b3b0d39fa77a6fe"},
  };
  Credentials creds{"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", ""};
  for (const auto& v : vectors) {
    SignRequest r;
    r.method = v.method;
    r.path = v.path;
    r.query = v.query;
    r.headers = {{"Host", "example.amazonaws.com"}, {"X-Amz-Date", "20150830T123600Z"}};
    r.headers.insert(r.headers.end(), v.extraHeaders.begin(), v.extraHeaders.end());
    r.payloadHash = sha256Hex(v.body);
    r.amzDate = "20150830T123600Z";
    r.region = "us-east-1";
    r.service = "service";
    Signed s = signV4(r, creds);
    EXPECT_EQ(s.signature, v.signature) << v.name << "\n" << s.canonicalRequest;
    std::string headers =
        v.extraHeaders.empty() ? "host;x-amz-date" : "content-type;host;x-amz-date";
    EXPECT_EQ(s.authorization,
              "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, "
              "SignedHeaders=" +
                  headers + ", Signature=" + v.signature)
        << v.name;
  }
}

// The worked examples of the S3 documentation: AKIAIOSFODNN7EXAMPLE, 2013-05-24, bucket
// examplebucket.
TEST(SigV4, S3DocumentationExamples) {
  const std::string empty = sha256Hex("");
  const std::string putBody = "Welcome to Amazon S3.";
  const std::vector<Vector> vectors = {
      {"GET object with a range",
       "GET",
       "/test.txt",
       {},
       {{"Range", "bytes=0-9"}},
       "",
       "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
      {"PUT object with a dollar sign in the key",
       "PUT",
       "/test$file.text",
       {},
       {{"Date", "Fri, 24 May 2013 00:00:00 GMT"}, {"x-amz-storage-class", "REDUCED_REDUNDANCY"}},
       putBody,
       "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
      {"GET lifecycle: a bare sub-resource still signs its '='",
       "GET",
       "/",
       {{"lifecycle", ""}},
       {},
       "",
       "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
      {"GET bucket listing: query sorted",
       "GET",
       "/",
       {{"prefix", "J"}, {"max-keys", "2"}},
       {},
       "",
       "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
  };
  Credentials creds{"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", ""};
  for (const auto& v : vectors) {
    SignRequest r;
    r.method = v.method;
    r.path = v.path;
    r.query = v.query;
    r.payloadHash = sha256Hex(v.body);
    r.headers = {{"Host", "examplebucket.s3.amazonaws.com"},
                 {"x-amz-date", "20130524T000000Z"},
                 {"x-amz-content-sha256", r.payloadHash}};
    r.headers.insert(r.headers.end(), v.extraHeaders.begin(), v.extraHeaders.end());
    r.amzDate = "20130524T000000Z";
    r.region = "us-east-1";
    r.service = "s3";
    EXPECT_EQ(signV4(r, creds).signature, v.signature) << v.name;
  }
}

TEST(SigV4, EncodingAndCanonicalQuery) {
  EXPECT_EQ(uriEncode("a b+c/d#e?\xc3\xa9~"), "a%20b%2Bc%2Fd%23e%3F%C3%A9~");
  EXPECT_EQ(uriEncode("a b+c/d#e", true), "a%20b%2Bc/d%23e");
  // Sorted by encoded name, then value; "=" even for an empty value; "+" is a literal plus.
  EXPECT_EQ(
      canonicalQuery({{"uploads", ""}, {"prefix", "a+b c"}, {"max-keys", "2"}, {"prefix", "a"}}),
      "max-keys=2&prefix=a&prefix=a%2Bb%20c&uploads=");
  EXPECT_EQ(amzDate(SysTime(std::chrono::seconds(1440938160))), "20150830T123600Z");
  // Content-MD5 of the empty body, as RFC 1864 gives it.
  EXPECT_EQ(md5Base64(""), "1B2M2Y8AsgTpgAmY7PhCfg==");
}

TEST(SigV4, HeaderValuesFoldedAndRepeatedNamesJoined) {
  SignRequest r;
  r.method = "GET";
  r.path = "/";
  r.headers = {{"Host", "h"},
               {"My-Header1", "  a   b  "},
               {"my-header1", "c"},
               {"X-Amz-Date", "20150830T123600Z"}};
  r.payloadHash = sha256Hex("");
  r.amzDate = "20150830T123600Z";
  r.region = "us-east-1";
  r.service = "s3";
  Signed s = signV4(r, {"k", "s", ""});
  EXPECT_NE(s.canonicalRequest.find("\nmy-header1:a b,c\n"), std::string::npos)
      << s.canonicalRequest;
  EXPECT_EQ(s.signedHeaders, "host;my-header1;x-amz-date");
}

}  // namespace
}  // namespace vfs::s3admin
