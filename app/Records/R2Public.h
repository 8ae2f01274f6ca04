// How an R2 bucket is reachable from the web without credentials, the reply of "r2.public": its
// managed public domain and its custom domains.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "Client/Codec.h"

namespace vfsapp {

struct R2Domain {
  QString domain;
  bool enabled = false;
  std::optional<QString> zoneName;
  std::optional<QString> minTLS;
  std::optional<QString> ownership;  // the DNS record's state
  std::optional<QString> ssl;        // the certificate's state

  static void members(auto& self, auto& v) {
    v("domain", self.domain);
    v("enabled", self.enabled);
    v("zoneName", self.zoneName);
    v("minTLS", self.minTLS);
    v("ownership", self.ownership);
    v("ssl", self.ssl);
  }
  const QString& identity() const { return domain; }
  bool operator==(const R2Domain&) const = default;
};

struct R2Public {
  QString managedDomain;
  bool managedEnabled = false;
  QList<R2Domain> custom;

  static void members(auto& self, auto& v) {
    v("managedDomain", self.managedDomain);
    v("managedEnabled", self.managedEnabled);
    v("custom", self.custom);
  }
  bool operator==(const R2Public&) const = default;
};

}  // namespace vfsapp
