#include "s3admin/sigv4.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/md5.h>
#include <openssl/sha.h>

namespace vfs::s3admin {

namespace {

bool unreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Header values are signed trimmed, with runs of blanks inside folded to one space.
std::string foldBlanks(std::string_view v) {
  std::string out;
  bool blank = false;
  for (char c : v) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::string uriEncode(std::string_view s, bool keepSlash) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size() * 3);
  for (unsigned char c : s) {
    if (unreserved(c) || (keepSlash && c == '/')) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

std::string canonicalQuery(const Pairs& query) {
  std::vector<std::pair<std::string, std::string>> enc;
  enc.reserve(query.size());
  for (const auto& [k, v] : query) enc.emplace_back(uriEncode(k), uriEncode(v));
  std::sort(enc.begin(), enc.end());
  std::string out;
  for (const auto& [k, v] : enc) {
    if (!out.empty()) out.push_back('&');
    out += k;
    out.push_back('=');
    out += v;
  }
  return out;
}

std::string hexEncode(std::string_view raw) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(raw.size() * 2);
  for (unsigned char c : raw) {
    out.push_back(hex[c >> 4]);
    out.push_back(hex[c & 15]);
  }
  return out;
}

std::string sha256Hex(std::string_view data) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), d);
  return hexEncode(std::string_view(reinterpret_cast<char*>(d), sizeof d));
}

std::string hmacSha256(std::string_view key, std::string_view data) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), d, &n);
  return std::string(reinterpret_cast<char*>(d), n);
}

std::string md5Base64(std::string_view data) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), d, &n, EVP_md5(), nullptr);
  unsigned char out[64];
  int len = EVP_EncodeBlock(out, d, static_cast<int>(n));
  return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(len));
}

std::string amzDate(SysTime t) {
  time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

Signed signV4(const SignRequest& r, const Credentials& creds) {
  // Canonical headers: lower-case names in order, values folded, repeated names joined by ",".
  std::map<std::string, std::string> headers;
  for (const auto& [name, value] : r.headers) {
    std::string n = lower(name);
    std::string v = foldBlanks(value);
    auto it = headers.find(n);
    if (it == headers.end()) {
      headers.emplace(n, v);
    } else {
      it->second += "," + v;
    }
  }
  Signed s;
  std::string canonicalHeaders;
  for (const auto& [n, v] : headers) {
    canonicalHeaders += n + ":" + v + "\n";
    if (!s.signedHeaders.empty()) s.signedHeaders.push_back(';');
    s.signedHeaders += n;
  }
  std::string path = r.path.empty() ? "/" : r.path;
  s.canonicalRequest = r.method + "\n" + uriEncode(path, true) + "\n" + canonicalQuery(r.query) +
                       "\n" + canonicalHeaders + "\n" + s.signedHeaders + "\n" + r.payloadHash;
  std::string day = r.amzDate.substr(0, 8);
  std::string scope = day + "/" + r.region + "/" + r.service + "/aws4_request";
  s.stringToSign =
      "AWS4-HMAC-SHA256\n" + r.amzDate + "\n" + scope + "\n" + sha256Hex(s.canonicalRequest);
  std::string key = hmacSha256("AWS4" + creds.secretAccessKey, day);
  key = hmacSha256(key, r.region);
  key = hmacSha256(key, r.service);
  key = hmacSha256(key, "aws4_request");
  s.signature = hexEncode(hmacSha256(key, s.stringToSign));
  s.authorization = "AWS4-HMAC-SHA256 Credential=" + creds.accessKeyId + "/" + scope +
                    ", SignedHeaders=" + s.signedHeaders + ", Signature=" + s.signature;
  return s;
}

}  // namespace vfs::s3admin
