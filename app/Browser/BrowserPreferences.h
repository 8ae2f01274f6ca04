// One notifier for the four browser preferences ("browser.viewMode", "browser.sortKey",
// "browser.sortAscending", "browser.showHidden"), which every browser shares: whoever writes one
// of them calls notify(), and every open browser arranges its entries again. The application's
// "Show Hidden Files" command can use setShowHidden().
#pragma once

#include <QObject>

namespace vfsapp {

class BrowserPreferences : public QObject {
  Q_OBJECT

 public:
  static BrowserPreferences& instance();
  void notify() { Q_EMIT changed(); }
  // Writes "browser.showHidden" and notifies.
  static void setShowHidden(bool show);
  static bool showHidden();

 Q_SIGNALS:
  void changed();
};

}  // namespace vfsapp
