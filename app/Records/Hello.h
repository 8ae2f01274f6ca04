// The small replies: "hello" and {ok}.
#pragma once

#include <QString>
#include <optional>

#include "Client/Codec.h"

namespace vfsapp {

// The reply of "hello". The engine also sends its pid, which the application doesn't read.
struct Hello {
  QString version;
  QString rclone;
  QString root;
  static void members(auto& self, auto& v) {
    v("version", self.version);
    v("rclone", self.rclone);
    v("root", self.root);
  }
};

// The reply of commands that only succeed or fail; callers use only its arrival.
struct OK {
  std::optional<bool> ok;
  static void members(auto& self, auto& v) { v("ok", self.ok); }
};

}  // namespace vfsapp
