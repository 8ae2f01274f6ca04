/*
 * Reads and writes the stored hidden-files setting, and after a real change signals through one
 * shared notifier; writing the value already stored signals nothing.
 */
#include "Browser/BrowserPreferences.h"

#include "Platform/Preferences.h"

namespace vfsapp {

BrowserPreferences& BrowserPreferences::instance() {
  static BrowserPreferences notifier;
  return notifier;
}

void BrowserPreferences::setShowHidden(bool show) {
  if (show == showHidden()) return;
  Preferences::setBoolean(Preferences::kShowHidden, show);
  instance().notify();
}

bool BrowserPreferences::showHidden() {
  return Preferences::boolean(Preferences::kShowHidden, false);
}

}  // namespace vfsapp
