// The Garage administration panes' one road to a cluster: the engine client and the connection
// whose Garage admin API the engine reaches. The models call the endpoints through the typed
// functions of api::garage with engine() and connection(), or bind() one of them for a change;
// request() sends any endpoint by name (tests and scripts). Garage's answer decodes into the
// record the caller names. A plain value: copies are interchangeable and nothing in it changes.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "Client/Api/Garage.h"
#include "Garage/GarageRecords.h"

namespace vfsapp::garage {

// A change: one of api::garage's functions with its arguments, still to be given its context and
// its continuation.
using Change = std::function<CallHandle(QObject* context, api::Done<AnyDecodable> done)>;

class GarageAPI {
 public:
  GarageAPI(Engine& engine, QString connection)
      : m_engine(&engine), m_connection(std::move(connection)) {}

  Engine& engine() const { return *m_engine; }
  const QString& connection() const { return m_connection; }

  api::garage::CallParams params(const QString& endpoint, StringMap query = {},
                                 std::optional<Json> body = std::nullopt) const {
    return {m_connection, endpoint, std::move(query), std::move(body)};
  }

  // `context` as Engine::call takes it: the call is cancelled when it goes (nullptr: the engine).
  template <class Result>
  CallHandle request(const QString& endpoint, StringMap query, std::optional<Json> body,
                     QObject* context, api::Done<Result> done) const {
    return api::garage::call<Result>(*m_engine, params(endpoint, std::move(query), std::move(body)),
                                     context, std::move(done));
  }

  // One of api::garage's functions bound to this connection and the endpoint's other arguments:
  //   m_admin.bind(&api::garage::deleteBucket<AnyDecodable>, id)
  template <class Fn, class... Args>
  Change bind(Fn fn, Args... args) const {
    return [engine = m_engine, connection = m_connection, fn, args...](
               QObject* context, api::Done<AnyDecodable> done) {
      return fn(*engine, connection, args..., context, std::move(done));
    };
  }

 private:
  Engine* m_engine;
  QString m_connection;
};

// The request bodies the panes send.
namespace Body {
// {"globalAlias"}: CreateBucket.
Json createBucket(const QString& globalAlias);
// {"bucketId", "globalAlias"}: AddBucketAlias, RemoveBucketAlias.
Json alias(const QString& bucketId, const QString& globalAlias);
// {"bucketId", "accessKeyId", "permissions": {"read", "write", "owner"}}.
Json perms(const QString& bucketId, const QString& accessKeyId, const GPerms& flags);
// {"quotas": {"maxSize", "maxObjects"}}, an absent limit written as null.
Json quotas(std::optional<qint64> maxSize, std::optional<qint64> maxObjects);
// {"websiteAccess": {"enabled", "indexDocument"?, "errorDocument"?}}.
Json website(bool enabled, const std::optional<QString>& index,
             const std::optional<QString>& errorDocument);
// {"bucketId", "olderThanSecs": 86400}.
Json cleanup(const QString& bucketId);
// {"name"}: CreateKey, UpdateKey.
Json name(const QString& name);
// {"allow": {"createBucket": true}} or {"deny": {"createBucket": true}}.
Json createBucketRight(bool allow);
}  // namespace Body

// {"id": id}, and "showSecretKey": "true" for a secret.
StringMap idQuery(const QString& id, bool showSecret = false);

// Trims spaces and tabs (not line breaks) from both ends of a typed name.
QString trimmedName(const QString& text);

}  // namespace vfsapp::garage
