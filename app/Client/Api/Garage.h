// The Garage administration method: one request of a connection's Garage admin API (version 2),
// which the engine resolves (address and token), checks against its allowed endpoints and
// performs; its answer is Garage's JSON unchanged (null for an empty answer). The endpoints the
// application uses are the typed functions below call().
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

// The endpoints the application uses, one function each: the connection whose cluster is asked,
// what the endpoint takes (an item's id goes in the query; bodies are Garage's JSON), the context
// and the continuation as call() takes them.
namespace detail {
template <class Result>
CallHandle send(Engine& engine, const QString& connection, const char* endpoint, StringMap query,
                std::optional<Json> body, QObject* context, Done<Result> done) {
  return call<Result>(
      engine, {connection, QString::fromLatin1(endpoint), std::move(query), std::move(body)},
      context, std::move(done));
}
inline StringMap id(const QString& id) { return {{QStringLiteral("id"), id}}; }
}  // namespace detail

template <class Result>
CallHandle getClusterHealth(Engine& engine, const QString& connection, QObject* context,
                            Done<Result> done) {
  return detail::send<Result>(engine, connection, "GetClusterHealth", {}, std::nullopt, context,
                              std::move(done));
}
template <class Result>
CallHandle getClusterStatus(Engine& engine, const QString& connection, QObject* context,
                            Done<Result> done) {
  return detail::send<Result>(engine, connection, "GetClusterStatus", {}, std::nullopt, context,
                              std::move(done));
}

template <class Result>
CallHandle listBuckets(Engine& engine, const QString& connection, QObject* context,
                       Done<Result> done) {
  return detail::send<Result>(engine, connection, "ListBuckets", {}, std::nullopt, context,
                              std::move(done));
}
template <class Result>
CallHandle getBucketInfo(Engine& engine, const QString& connection, const QString& id,
                         QObject* context, Done<Result> done) {
  return detail::send<Result>(engine, connection, "GetBucketInfo", detail::id(id), std::nullopt,
                              context, std::move(done));
}
template <class Result>
CallHandle createBucket(Engine& engine, const QString& connection, Json body, QObject* context,
                        Done<Result> done) {
  return detail::send<Result>(engine, connection, "CreateBucket", {}, std::move(body), context,
                              std::move(done));
}
template <class Result>
CallHandle updateBucket(Engine& engine, const QString& connection, const QString& id, Json body,
                        QObject* context, Done<Result> done) {
  return detail::send<Result>(engine, connection, "UpdateBucket", detail::id(id), std::move(body),
                              context, std::move(done));
}
template <class Result>
CallHandle deleteBucket(Engine& engine, const QString& connection, const QString& id,
                        QObject* context, Done<Result> done) {
  return detail::send<Result>(engine, connection, "DeleteBucket", detail::id(id), std::nullopt,
                              context, std::move(done));
}
// add: AddBucketAlias, else RemoveBucketAlias.
template <class Result>
CallHandle bucketAlias(Engine& engine, const QString& connection, bool add, Json body,
                       QObject* context, Done<Result> done) {
  return detail::send<Result>(engine, connection, add ? "AddBucketAlias" : "RemoveBucketAlias", {},
                              std::move(body), context, std::move(done));
}
// allow: AllowBucketKey, else DenyBucketKey.
template <class Result>
CallHandle bucketKey(Engine& engine, const QString& connection, bool allow, Json body,
                     QObject* context, Done<Result> done) {
  return detail::send<Result>(engine, connection, allow ? "AllowBucketKey" : "DenyBucketKey", {},
                              std::move(body), context, std::move(done));
}
template <class Result>
CallHandle cleanupIncompleteUploads(Engine& engine, const QString& connection, Json body,
                                    QObject* context, Done<Result> done) {
  return detail::send<Result>(engine, connection, "CleanupIncompleteUploads", {}, std::move(body),
                              context, std::move(done));
}

template <class Result>
CallHandle listKeys(Engine& engine, const QString& connection, QObject* context,
                    Done<Result> done) {
  return detail::send<Result>(engine, connection, "ListKeys", {}, std::nullopt, context,
                              std::move(done));
}
// showSecret: the answer holds the key's secret too ("showSecretKey": "true").
template <class Result>
CallHandle getKeyInfo(Engine& engine, const QString& connection, const QString& id, bool showSecret,
                      QObject* context, Done<Result> done) {
  StringMap query = detail::id(id);
  if (showSecret) query.insert(QStringLiteral("showSecretKey"), QStringLiteral("true"));
  return detail::send<Result>(engine, connection, "GetKeyInfo", std::move(query), std::nullopt,
                              context, std::move(done));
}
template <class Result>
CallHandle createKey(Engine& engine, const QString& connection, Json body, QObject* context,
                     Done<Result> done) {
  return detail::send<Result>(engine, connection, "CreateKey", {}, std::move(body), context,
                              std::move(done));
}
template <class Result>
CallHandle updateKey(Engine& engine, const QString& connection, const QString& id, Json body,
                     QObject* context, Done<Result> done) {
  return detail::send<Result>(engine, connection, "UpdateKey", detail::id(id), std::move(body),
                              context, std::move(done));
}
template <class Result>
CallHandle deleteKey(Engine& engine, const QString& connection, const QString& id, QObject* context,
                     Done<Result> done) {
  return detail::send<Result>(engine, connection, "DeleteKey", detail::id(id), std::nullopt,
                              context, std::move(done));
}

}  // namespace vfsapp::api::garage
