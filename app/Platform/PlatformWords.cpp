#include "Platform/PlatformWords.h"

#include <cstring>

namespace vfsapp::PlatformWords {

namespace {

struct Row {
  const char* original;
  const char* here;
};

// Linux (freedesktop, systemd) words.
constexpr Row kTable[] = {
    {"This Mac", "This Computer"},
    {"this Mac", "this computer"},
    {"on this Mac", "on this computer"},
    {"this Mac's", "this computer's"},
    {"Finder", "the file manager"},
    {"Show in Finder", "Show in File Manager"},
    {"Quick Look", "Preview"},
    {"Get Info", "Properties"},
    {"Keychain", "keyring"},
    {"keychain", "keyring"},
    {"System Settings → Login Items", "systemd user timers"},
    {"Console", "the system log"},
    {"Dock", "Dock"},
    // The presence setting: the taskbar and the tray stand for the Dock and the menu bar.
    {"Dock and menu bar", "Taskbar and tray"},
    {"Menu bar only", "Tray only"},
    {"Dock only", "Taskbar only"},
    {"The menu bar shows transfers in progress and sync jobs, and opens your connections. "
     "Transfers and scheduled jobs carry on while the window is closed.",
     "The tray shows transfers in progress and sync jobs, and opens your connections. Transfers "
     "and scheduled jobs carry on while the window is closed."},
    {"a Mac administrator account", "an administrator account"},
    {"your Mac's accent color", "your desktop's accent color"},
    // The settings' App Icon footer: the desktop shows the chosen icon wherever it draws it.
    {"macOS lets an app change its icon only in the Dock. Keep VantrelFS in the Dock to see the "
     "color while it "
     "isn't running; the Finder and Launchpad keep showing the built-in icon.",
     "The desktop shows the chosen icon in its menus and docks (some docks after a restart)."},
    // The disk tools' home-folder hint: no permission prompts for those folders here.
    {"Sizes everything in your home folder. Slow on a big disk, and macOS may ask to allow access "
     "to Desktop, Documents and Downloads.",
     "Sizes everything in your home folder. Slow on a big disk."},
};

}  // namespace

QString word(const char* original) {
  for (const Row& row : kTable)
    if (std::strcmp(row.original, original) == 0) return QString::fromUtf8(row.here);
  return QString::fromUtf8(original);
}

}  // namespace vfsapp::PlatformWords
