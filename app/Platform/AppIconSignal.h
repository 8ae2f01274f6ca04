// Tells the desktop icon helper (vantrelfs-iconhelper) that the icon choice changed: the
// session-bus signal "appIconChanged" on the path and interface named by the application
// identifier. Write the preference "appIcon" (Preferences::kAppIcon) first; the helper reads it
// when the signal arrives.
#pragma once

namespace vfsapp::AppIconSignal {

inline constexpr const char* kPath = "/io/vantrel/VantrelFS";
inline constexpr const char* kInterface = "io.vantrel.VantrelFS";
inline constexpr const char* kName = "appIconChanged";

// Syncs the preferences to disk, then sends the signal (no arguments); false without a session bus.
bool post();

}  // namespace vfsapp::AppIconSignal
