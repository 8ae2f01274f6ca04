// "Show in File Manager" for an item on this computer: the desktop's file manager opens its
// folder with the item selected (org.freedesktop.FileManager1), or, where no file manager
// answers that, the item's folder opens in the default application for folders.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace vfsapp::FileManager {

// Asks without waiting; `fallback` (default: open the folder through the desktop) runs when the
// file manager interface isn't there or refuses.
void showItem(const QString& path, std::function<void(const QUrl& folder)> fallback = {});

}  // namespace vfsapp::FileManager
