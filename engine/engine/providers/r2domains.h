// Public access of R2 buckets: the managed r2.dev domain and custom domains of the account's
// zones, through the Cloudflare API with the connection's token.
#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"

namespace vfs::engine {

struct R2Domain {
  std::string domain;
  bool enabled = false;
  std::string zoneName, minTLS, ownership, ssl;
};
Json toJson(const R2Domain& d);

struct R2Public {
  std::string managedDomain;
  bool managedEnabled = false;
  std::vector<R2Domain> custom;
};
Json toJson(const R2Public& p);

Result<R2Public> r2PublicAccess(const Context& ctx, const std::string& connection,
                                const std::string& bucket);
Status r2SetManaged(const Context& ctx, const std::string& connection, const std::string& bucket,
                    bool enabled);
// The domain is trimmed, loses one trailing dot and is lower-cased; it must sit in a zone of the
// account.
Status r2AddDomain(const Context& ctx, const std::string& connection, const std::string& bucket,
                   const std::string& domain);
Status r2SetDomain(const Context& ctx, const std::string& connection, const std::string& bucket,
                   const std::string& domain, bool enabled);
Status r2RemoveDomain(const Context& ctx, const std::string& connection, const std::string& bucket,
                      const std::string& domain);

// The id of the account's zone holding domain: the whole name first, then each shorter suffix
// down to its last two labels.
Result<std::string> cfZoneFor(const Context& ctx, const std::string& account,
                              const std::string& token, const std::string& domain);

}  // namespace vfs::engine
