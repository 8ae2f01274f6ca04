// The browser's keys, one handler for every presentation of the folder (the list table now, the
// icon grid, columns and gallery later): Space previews, Return (or Ctrl+Down, or the platform's
// Open) opens the first selected entry, Delete asks to delete the selection, Backspace goes back,
// F2 renames the selected entry, Home and End select the first and last row, and Esc clears the
// filter. A key the handler takes never reaches the presentation's own handling.
#pragma once

#include <functional>

class QKeyEvent;

namespace vfsapp {

class BrowserState;

namespace BrowserKeys {

// What the presentation does for the keys that concern it alone.
struct Hooks {
  std::function<void()> preview;         // Space
  std::function<void(int row)> showRow;  // Home and End: the row now selected
};

// True when the key was the browser's (taken); false leaves it to the presentation.
bool handle(BrowserState& state, const QKeyEvent& event, const Hooks& hooks);

}  // namespace BrowserKeys

}  // namespace vfsapp
