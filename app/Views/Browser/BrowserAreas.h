// The areas a browser carries (Browser/Area.h), as its views see them: the folder a browser
// shows, in the terms of an area's rule.
#pragma once

#include "Browser/Area.h"

namespace vfsapp {

class BrowserState;

// The folder `state` shows: whether its listing speaks S3, and the bucket it is in.
ShownFolder shownFolder(const BrowserState& state);

}  // namespace vfsapp
