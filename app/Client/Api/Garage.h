// The Garage administration method: one request of a connection's Garage admin API (version 2),
// which the engine resolves (address and token), checks against its allowed endpoints and
// performs; its answer is Garage's JSON unchanged (null for an empty answer).
#pragma once

#include <QString>
#include <optional>

#include "Client/Api/Api.h"

namespace vfsapp::api::garage {

// {"connection", "endpoint", "query": {…} (always, {} when empty), "body": … (only when given)}.
struct CallParams {
  QString connection;
  QString endpoint;
  StringMap query;
  std::optional<Json> body;
  bool operator==(const CallParams&) const = default;
};

inline Json write(const CallParams& p) {
  Json o = Json::object();
  o["connection"] = codec::toStd(p.connection);
  o["endpoint"] = codec::toStd(p.endpoint);
  o["query"] = codec::write(p.query);
  if (p.body) o["body"] = *p.body;
  return o;
}

// Result: the record Garage's answer decodes into; std::optional<Record> when null may come.
template <class Result>
CallHandle call(Engine& engine, const CallParams& params, QObject* context, Done<Result> done) {
  return engine.call<Result>(QStringLiteral("garage.call"), params, context, std::move(done));
}

}  // namespace vfsapp::api::garage
