// An access key of an IAM user or an R2 API token, as "keys.list" lists it, and a credential
// just made by "keys.create" (the one reply that carries its secret).
#pragma once

#include <QString>
#include <optional>

#include "Client/Codec.h"

namespace vfsapp {

struct AccessKey {
  QString id;
  QString name;    // IAM: the owning user; R2: the token's name
  QString status;  // IAM: "active" or "inactive"; R2: as Cloudflare reports it
  std::optional<Timestamp> created;
  std::optional<Timestamp> lastUsed;
  std::optional<Timestamp> expires;
  std::optional<QString> user;   // IAM: the owning user
  std::optional<QString> scope;  // R2: access and buckets in words
  std::optional<QString> owner;  // R2: "account" or "user", where the token lives

  static void members(auto& self, auto& v) {
    v("id", self.id);
    v("name", self.name);
    v("status", self.status);
    v("created", self.created);
    v("lastUsed", self.lastUsed);
    v("expires", self.expires);
    v("user", self.user);
    v("scope", self.scope);
    v("owner", self.owner);
  }
  const QString& identity() const { return id; }
  bool operator==(const AccessKey&) const = default;
};

// The reply of "keys.create": the secret is shown once and kept nowhere else. Members the engine
// writes besides these are ignored.
struct NewKey {
  QString id;
  QString name;
  QString secret;
  std::optional<QString> user;
  std::optional<QString> scope;
  std::optional<QString> token;  // R2: the API token's own value

  static void members(auto& self, auto& v) {
    v("id", self.id);
    v("name", self.name);
    v("secret", self.secret);
    v("user", self.user);
    v("scope", self.scope);
    v("token", self.token);
  }
  const QString& identity() const { return id; }
  bool operator==(const NewKey&) const = default;
};

}  // namespace vfsapp
