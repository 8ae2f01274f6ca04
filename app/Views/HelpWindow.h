// The help window moved to Views/Help/; this name stays until every include says so.
#pragma once

#include "Views/Help/HelpWindow.h"
