// Public access of a Cloudflare R2 bucket through the connection's Cloudflare API token: the
// managed public domain and custom domains.
#pragma once

#include <QString>
#include <optional>

#include "Client/Api/Api.h"
#include "Records/R2Public.h"

namespace vfsapp::api::r2 {

// `connection` and `bucket` always; `domain` and `enabled` only where the request sets them.
struct Params {
  QString connection;
  QString bucket;
  std::optional<QString> domain;
  std::optional<bool> enabled;
  static void members(auto& self, auto& v) {
    v("connection", self.connection);
    v("bucket", self.bucket);
    v("domain", self.domain);
    v("enabled", self.enabled);
  }
  bool operator==(const Params&) const = default;
};

// The bucket's public access; none when the engine answers null.
inline CallHandle publicAccess(Engine& engine, const Params& params, QObject* context,
                               Done<std::optional<R2Public>> done) {
  return engine.call<std::optional<R2Public>>(QStringLiteral("r2.public"), params, context,
                                              std::move(done));
}

// The change methods, each answered with OK.
enum class Change { SetManaged, AddDomain, SetDomain, RemoveDomain };

inline QString methodOf(Change change) {
  switch (change) {
    case Change::SetManaged:
      return QStringLiteral("r2.setManaged");
    case Change::AddDomain:
      return QStringLiteral("r2.addDomain");
    case Change::SetDomain:
      return QStringLiteral("r2.setDomain");
    case Change::RemoveDomain:
      return QStringLiteral("r2.removeDomain");
  }
  return {};
}

inline CallHandle change(Engine& engine, Change change, const Params& params, QObject* context,
                         Done<OK> done) {
  return engine.call<OK>(methodOf(change), params, context, std::move(done));
}

}  // namespace vfsapp::api::r2
