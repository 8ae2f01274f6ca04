// Asks the browser of one connection to show a folder and/or to carry out a command of one of
// its areas (an area's item of a connection's sidebar menu); the browser of that connection
// takes it and clears it.
#pragma once

#include <QString>
#include <optional>

#include "Records/AreaRequest.h"

namespace vfsapp {

struct BrowserRequest {
  QString connection;
  std::optional<QString> path;      // without leading or trailing slashes; none: where it is
  std::optional<AreaRequest> area;  // handed to the browser's areas; links never set it

  bool operator==(const BrowserRequest&) const = default;
};

}  // namespace vfsapp
