// The params records of methods that take nothing, or only an id.
#pragma once

#include <QString>
#include <optional>

#include "Client/Codec.h"

namespace vfsapp {

// The params of every method that takes none: written {}.
struct Empty {
  static void members(auto&, auto&) {}
};

// {"id": text}: the params of the id-only methods ("transfers.resume", "jobs.run", …).
struct IDParam {
  QString id;
  static void members(auto& self, auto& v) { v("id", self.id); }
};

}  // namespace vfsapp
