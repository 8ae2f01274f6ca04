// The engine's one S3 client: configuration from a storage-library section, addressing
// (virtual-host or path style, AWS's regional endpoints when none is set), SigV4 signing and
// one abortable request path through libcurl.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/result.h"
#include "s3admin/failure.h"
#include "s3admin/sigv4.h"

namespace vfs::s3admin {

// A getter over one section of the storage library's configuration: the value of a key,
// empty text when absent.
using SectionGetter = std::function<std::string(const std::string& key)>;

struct Config {
  std::string endpoint;     // base endpoint; empty: AWS's regional endpoints
  std::string region;       // signing region; empty: "us-east-1"
  Credentials credentials;  // none: requests go unsigned
  bool pathStyle = true;
  std::string provider;    // the section's provider, as written
  std::string caCertFile;  // PEM file whose certificates become the only trusted roots
};

// The S3 configuration of a section: type "s3" required, region ("other-v2-signature" and empty
// mean us-east-1), static credentials or, with env_auth "true", the default chain (environment,
// then the shared credentials file), endpoint, path style unless "false", provider, CA file.
Result<Config> configFromSection(const SectionGetter& get);

// The time limit of one S3 or IAM request, in seconds: VANTRELFS_S3_TIMEOUT (1 to 3600) or 120.
// Connecting has 20 s of it. An answer's body is capped at 16 MiB and its header lines at 256 KiB;
// a larger one fails with "the server's answer is too large".
int s3TimeoutSeconds();

// Credentials from the environment or the shared credentials file (AWS_PROFILE, else "default");
// empty when neither has any.
Credentials defaultCredentials();

struct Request {
  std::string method = "GET";
  std::string bucket;       // empty: a service-level request
  std::string key;          // object key, unescaped
  Pairs query;              // unescaped names and values
  Pairs headers;            // extra headers, all signed
  std::string_view body;    // owned by the caller for the duration of send()
  std::string region;       // signing region of this request only (empty: the client's)
  bool errorIn200 = false;  // the answer may be 200 with an <Error> body (copy, complete upload)
  std::string service;      // signing service name (empty: "s3"; IAM requests say "iam")
  // The most the answer's body may hold; the default suits every answer but an object's bytes.
  size_t maxAnswer = size_t{16} << 20;
};

struct Response {
  long status = 0;
  Pairs headers;  // names in lower case, in the order received
  std::string body;

  // The first value of a header (name in any case), empty when absent.
  std::string header(std::string_view name) const;
};

class Client {
 public:
  // Checks the endpoint ("endpoint: <reason>") and reads the CA file ("CA certificate: <reason>",
  // "CA certificate <path> has no certificates").
  static Result<Client> open(Config cfg);

  const Config& config() const { return m_cfg; }
  // The signing region in use.
  const std::string& region() const { return m_region; }
  // The same client for another region (AWS endpoints follow the region).
  Client withRegion(const std::string& region) const;

  // Sends one request. An answer other than 2xx (or a 200 whose body is an <Error>, where the
  // request allows it) is a Failure. An answer that names another region for the bucket
  // (a redirect or a refusal with x-amz-bucket-region) is sent once more, signed for it.
  Outcome<Response> send(const Context& ctx, const Request& r) const;

  // The URL of a bucket and key (either may be empty), without query.
  std::string url(const std::string& bucket, const std::string& key,
                  const std::string& region = "") const;

 private:
  Client() = default;
  struct Target {
    std::string url;
    std::string host;  // Host header
    std::string path;  // unescaped path, signed
  };
  Target target(const std::string& bucket, const std::string& key, const std::string& region) const;
  Outcome<Response> sendOnce(const Context& ctx, const Request& r, const std::string& region) const;

  Config m_cfg;
  std::string m_region;
  std::string m_scheme;    // of the configured endpoint
  std::string m_host;      // host[:port] of the configured endpoint
  std::string m_basePath;  // unescaped, without trailing "/"
  std::shared_ptr<const std::string> m_caPem;
};

// configFromSection, then Client::open.
Result<Client> clientFromSection(const SectionGetter& get);

// The endpoint host AWS gives a region: s3.amazonaws.com for us-east-1, else
// s3.<region>.amazonaws.com.
std::string awsEndpointHost(const std::string& region);

}  // namespace vfs::s3admin
