// The access key methods of an S3-type connection: IAM users and their access keys on AWS, or
// the R2 API tokens of a Cloudflare R2 connection that carries an API token.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "Client/Api/Api.h"
#include "Records/AccessKey.h"

namespace vfsapp::api::keys {

// {"connection": id}.
struct UsersParams {
  QString connection;
  static void members(auto& self, auto& v) { v("connection", self.connection); }
};

// `user` empty: the keys of the connection's own IAM user, or the R2 tokens.
struct ListParams {
  QString connection;
  QString user;
  static void members(auto& self, auto& v) {
    v("connection", self.connection);
    v("user", self.user);
  }
  bool operator==(const ListParams&) const = default;
};

// A new credential: all five members are always written. `name`, `access` and `buckets` are for
// R2 tokens (IAM ignores them); `user` for IAM (empty: the connection's own user).
struct KeyRequest {
  QString connection;
  QString name;
  QString user;
  QString access;
  QStringList buckets;
  static void members(auto& self, auto& v) {
    v("connection", self.connection);
    v("name", self.name);
    v("user", self.user);
    v("access", self.access);
    v("buckets", self.buckets);
  }
  bool operator==(const KeyRequest&) const = default;
};

// One key or token: the four texts are always written; `active` only where a state is set.
struct KeyRef {
  QString connection;
  QString id;
  QString user;
  QString owner;
  std::optional<bool> active;
  static void members(auto& self, auto& v) {
    v("connection", self.connection);
    v("id", self.id);
    v("user", self.user);
    v("owner", self.owner);
    v("active", self.active);
  }
  bool operator==(const KeyRef&) const = default;
};

// IAM user names, the connection's own first.
inline CallHandle users(Engine& engine, const UsersParams& params, QObject* context,
                        Done<QStringList> done) {
  return engine.call<QStringList>(QStringLiteral("keys.users"), params, context, std::move(done));
}

inline CallHandle list(Engine& engine, const ListParams& params, QObject* context,
                       Done<QList<AccessKey>> done) {
  return engine.call<QList<AccessKey>>(QStringLiteral("keys.list"), params, context,
                                       std::move(done));
}

inline CallHandle create(Engine& engine, const KeyRequest& params, QObject* context,
                         Done<NewKey> done) {
  return engine.call<NewKey>(QStringLiteral("keys.create"), params, context, std::move(done));
}

// IAM keys only; `active` must be set.
inline CallHandle setActive(Engine& engine, const KeyRef& params, QObject* context, Done<OK> done) {
  return engine.call<OK>(QStringLiteral("keys.setActive"), params, context, std::move(done));
}

// Deletes an IAM key or revokes an R2 token.
inline CallHandle remove(Engine& engine, const KeyRef& params, QObject* context, Done<OK> done) {
  return engine.call<OK>(QStringLiteral("keys.delete"), params, context, std::move(done));
}

}  // namespace vfsapp::api::keys
