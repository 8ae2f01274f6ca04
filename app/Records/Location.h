// A connection id and a path inside it. The key of the change counters: two locations are one
// only when both texts are identical ("docs" and "/docs" differ).
#pragma once

#include <QString>

#include "Client/Codec.h"

namespace vfsapp {

struct Location {
  QString connection;
  QString path;

  static void members(auto& self, auto& v) {
    v("connection", self.connection);
    v("path", self.path);
  }
  bool operator==(const Location&) const = default;
};

inline size_t qHash(const Location& l, size_t seed = 0) { return codec::hashRecord(l, seed); }

}  // namespace vfsapp
