// Connection matching: which saved connections and rclone.conf remotes already point at the
// service a link names (a kind, an endpoint, a Cloudflare account).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace vfs::engine {

struct MatchRequest {
  std::string kind;  // "s3" and "r2" have a meaning of their own
  std::string endpoint;
  std::string account;  // a Cloudflare account id, or empty
};
void decode(Decoder& d, MatchRequest& r);

// The ids of the matching saved connections, then of the matching remotes, in list order;
// nullopt when nothing matches.
Result<std::optional<std::vector<std::string>>> matchConnections(const std::string& kind,
                                                                 const std::string& endpoint,
                                                                 const std::string& account);

// "HTTPS://S3.Example.com:443/x/" -> "s3.example.com/x": host in lower case, the scheme's default
// port dropped, path without trailing slashes; scheme, user, query and fragment dropped.
std::string normEndpoint(const std::string& endpoint);
// The host part of a normalised endpoint ends with ".amazonaws.com".
bool isAWSEndpoint(const std::string& normalised);

}  // namespace vfs::engine
