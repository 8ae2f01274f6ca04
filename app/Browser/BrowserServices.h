// What one connection's browser uses of the application: the engine client, the session's shared
// interface state, the transfers the browser starts, the small pictures of listed files and the
// disk scans. The shell hands one to each browser; everything named here outlives the browser.
#pragma once

namespace vfsapp {

class BrowserTransfers;
class DiskScans;
class Engine;
class SessionStore;
class Thumbnails;

struct BrowserServices {
  Engine& engine;
  SessionStore& session;
  BrowserTransfers& transfers;
  Thumbnails& thumbnails;
  DiskScans& diskScans;
};

}  // namespace vfsapp
