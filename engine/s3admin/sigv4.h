// AWS Signature Version 4 for our S3 and IAM requests, computed with OpenSSL.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/timefmt.h"

namespace vfs::s3admin {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Credentials {
  std::string accessKeyId;
  std::string secretAccessKey;
  std::string sessionToken;

  bool anonymous() const { return accessKeyId.empty() && secretAccessKey.empty(); }
};

// RFC 3986 percent-encoding: A-Z a-z 0-9 "-" "." "_" "~" stay, every other byte becomes %XX
// (upper-case hex); "/" stays too when keepSlash is set (paths).
std::string uriEncode(std::string_view s, bool keepSlash = false);

// The canonical query: names and values encoded, sorted by name then value, "=" always present.
std::string canonicalQuery(const Pairs& query);

std::string sha256Hex(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);  // raw digest
std::string md5Base64(std::string_view data);                         // Content-MD5
std::string hexEncode(std::string_view raw);

// "20150830T123600Z" for a time.
std::string amzDate(SysTime t);

struct SignRequest {
  std::string method;
  std::string path;  // unescaped absolute path, "/" for the root
  Pairs query;       // unescaped names and values
  Pairs headers;     // every header to sign, host included; names in any case
  std::string payloadHash;
  std::string amzDate;  // "yyyymmddThhmmssZ"
  std::string region;
  std::string service;
};

struct Signed {
  std::string canonicalRequest;
  std::string stringToSign;
  std::string signedHeaders;
  std::string signature;
  std::string authorization;  // the Authorization header's value
};

Signed signV4(const SignRequest& r, const Credentials& creds);

}  // namespace vfs::s3admin
