// The browser's item menu and background menu as data: for the entries right-clicked (none for
// the background) and what the browser shows, the items top to bottom with their title, role and
// action. Widgets only draw these and run the action they name.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "Records/Clipboard.h"
#include "Records/Listing.h"

namespace vfsapp {

enum class ItemAction {
  None,  // separators
  NewFolder,
  Upload,
  Paste,  // the clipboard into the folder shown
  Open,   // a folder is entered, a file opened in its default application
  Download,
  Copy,
  Cut,
  PasteInto,  // the clipboard into the one folder right-clicked
  Rename,
  ShareLink,
  CopyPath,
  ShowInFileManager,
  BucketSettings,
  QuickLook,
  GetInfo,
  Delete,
};

struct MenuItem {
  enum class Role { Normal, Separator, Destructive };
  QString title;
  Role role = Role::Normal;
  bool enabled = true;
  ItemAction action = ItemAction::None;
  bool operator==(const MenuItem&) const = default;
};

// What the menu depends on.
struct ItemMenuContext {
  QString connection;         // the browser's connection id ("local": this computer)
  QList<Entry> entries;       // the items right-clicked, in the listing's order; none: background
  bool atBucketRoot = false;  // the root of a bucket-based listing
  std::optional<Features> features;    // of the listing shown; none before the first one
  std::optional<Clipboard> clipboard;  // the application's clipboard
};

QList<MenuItem> itemMenu(const ItemMenuContext& context);

}  // namespace vfsapp
