// The areas of the application that plug into every file browser and the sidebar. The shell
// builds this list once and hands it to each main window, whose browsers, toolbars and sidebar
// take their area commands from it.
#pragma once

#include "Views/Browser/BrowserAreas.h"

namespace vfsapp {

BrowserAreas applicationAreas();

}  // namespace vfsapp
