// The one client of the Cloudflare API v4 (bearer token, {success, errors, result, result_info}
// answers), S3 keys derived from an R2 API token, and an account's R2 buckets.
#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"
#include "engine/browse/entries.h"

namespace vfs::engine {

// The API's base address: $VANTRELFS_CLOUDFLARE_API, else https://api.cloudflare.com/client/v4.
std::string cloudflareBase();
// How long one call may take: $VANTRELFS_CLOUDFLARE_TIMEOUT seconds, else 20.
int cloudflareTimeoutSeconds();

// One call: method, the base address followed by pathQuery, "Bearer <token trimmed>", body
// as JSON when given, and the R2 jurisdiction (when not empty) in the "cf-r2-jurisdiction"
// header, which the R2 bucket and domain calls read. On success `result` goes to out (when given)
// and the answer's result_info is returned (null when it has none). Failures read
// "cloudflare: ...". The token never appears in a failure's text.
struct CfRequest {
  std::string method;
  std::string token;
  std::string pathQuery;
  const Json* body = nullptr;
  std::string jurisdiction;
};
Result<Json> cfCall(const Context& ctx, const CfRequest& request, Json* out);

// cfCall that returns the result_info cursor ("" on the last page).
Result<std::string> cfDo(const Context& ctx, const std::string& method, const std::string& token,
                         const std::string& pathQuery, const Json* body, Json* out,
                         const std::string& jurisdiction = "");

// Every page of a list that pages by number (page, per_page, result_info.total_count), its
// results in order; at most 200 pages.
Result<std::vector<Json>> cfPagedList(const Context& ctx, const std::string& token,
                                      const std::string& path, int perPage);

// A URL path segment: every byte but A-Z a-z 0-9 - . _ ~ percent-encoded.
std::string cfEscape(const std::string& segment);

// The token's id, after checking it is active: the user verify address first, then the
// account's when an account is known ("verify API token: ..." when the last attempt fails).
Result<std::string> cfTokenID(const Context& ctx, const std::string& account,
                              const std::string& token);

// The S3 secret of an R2 API token: lower-case hex SHA-256 of the token without surrounding blanks.
std::string r2Secret(const std::string& token);

// Every R2 bucket of the account in one jurisdiction ("" the default one; 1000 a page, at most
// 100 pages), as bucket entries.
Result<std::vector<Entry>> cfBuckets(const Context& ctx, const std::string& account,
                                     const std::string& token,
                                     const std::string& jurisdiction = "");

// Creates an R2 bucket of the account in a jurisdiction ("" the default one).
Status r2CreateBucket(const Context& ctx, const std::string& account, const std::string& token,
                      const std::string& name, const std::string& jurisdiction = "");

}  // namespace vfs::engine
