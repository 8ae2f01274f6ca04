// The engine settings of "settings.get" and "settings.set".
#pragma once

#include <QString>

#include "Client/Codec.h"

namespace vfsapp {

// The engine settings; both keys are required when read and always written.
struct Settings {
  bool editRcloneConf = false;
  bool noFastList = false;
  static void members(auto& self, auto& v) {
    v("editRcloneConf", self.editRcloneConf);
    v("noFastList", self.noFastList);
  }
  bool operator==(const Settings&) const = default;
};

}  // namespace vfsapp
