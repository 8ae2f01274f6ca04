// A command asked of one of the application's areas (Browser/Area.h): by a toolbar button, an
// item menu, or the sidebar through a browser request.
#pragma once

#include <QString>

namespace vfsapp {

struct AreaRequest {
  QString area;
  QString command;
  QString argument;  // the bucket of bucket settings; empty for most
  bool operator==(const AreaRequest&) const = default;
};

}  // namespace vfsapp
