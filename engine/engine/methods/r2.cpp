/*
 * Fills the method table with the handlers for a bucket's public access and its domains. They all
 * decode the same parameter struct, pass on the fields they need and answer with JSON, an ok or
 * the error.
 */
#include "engine/methods/r2.h"

#include "engine/providers/r2domains.h"
#include "rpc/answers.h"

namespace vfs::engine {

namespace {

struct R2Params {
  std::string connection, bucket, domain;
  // Starts as false, so r2.setManaged and r2.setDomain switch off unless the request says true.
  bool enabled = false;
};
void decode(Decoder& d, R2Params& p) {
  d.get("connection", p.connection)
      .get("bucket", p.bucket)
      .get("domain", p.domain)
      .get("enabled", p.enabled);
}

}  // namespace

void addR2Methods(rpc::MethodTable& t) {
  using rpc::okOr;
  t["r2.public"] = rpc::bind<R2Params>([](const Context& ctx, const R2Params& p) -> Result<Json> {
    return rpc::jsonOr(r2PublicAccess(ctx, p.connection, p.bucket));
  });
  t["r2.setManaged"] =
      rpc::bind<R2Params>([](const Context& ctx, const R2Params& p) -> Result<Json> {
        return okOr(r2SetManaged(ctx, p.connection, p.bucket, p.enabled));
      });
  t["r2.addDomain"] =
      rpc::bind<R2Params>([](const Context& ctx, const R2Params& p) -> Result<Json> {
        return okOr(r2AddDomain(ctx, p.connection, p.bucket, p.domain));
      });
  t["r2.setDomain"] =
      rpc::bind<R2Params>([](const Context& ctx, const R2Params& p) -> Result<Json> {
        return okOr(r2SetDomain(ctx, p.connection, p.bucket, p.domain, p.enabled));
      });
  t["r2.removeDomain"] =
      rpc::bind<R2Params>([](const Context& ctx, const R2Params& p) -> Result<Json> {
        return okOr(r2RemoveDomain(ctx, p.connection, p.bucket, p.domain));
      });
}

}  // namespace vfs::engine
