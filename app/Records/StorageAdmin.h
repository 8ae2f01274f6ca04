// What a connection allows of storage administration, the reply of "admin.info".
#pragma once

#include <QString>
#include <optional>

#include "Client/Codec.h"

namespace vfsapp {

struct StorageAdmin {
  QString provider;  // "aws", "r2"; anything else is other S3-compatible storage
  QString keys;      // "iam", "r2" or empty: how access keys are managed
  std::optional<QString> keysNote;
  std::optional<QString> region;
  std::optional<QString> currentKey;

  static void members(auto& self, auto& v) {
    v("provider", self.provider);
    v("keys", self.keys);
    v("keysNote", self.keysNote);
    v("region", self.region);
    v("currentKey", self.currentKey);
  }
  bool operator==(const StorageAdmin&) const = default;
};

}  // namespace vfsapp
