// The areas of the application that plug into every file browser. The application builds this
// list once and hands it to each main window, whose browsers attach every area in it; a browser
// shows a command only while an area of the list serves it.
#pragma once

#include "Views/Browser/BrowserAreas.h"

namespace vfsapp {

BrowserAreas applicationAreas();

}  // namespace vfsapp
