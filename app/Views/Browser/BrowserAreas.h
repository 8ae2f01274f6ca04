// The areas of the application that plug into every file browser: the item actions, storage
// administration, bucket settings, Garage administration and the disk tools. The application
// builds one BrowserAreas (Views/Shell/Areas.h) and hands it to each BrowserView it makes; the
// view attaches every area at the end of its construction and shows a command only while an
// area serves it, so no toolbar button or menu item ever leads to nothing.
#pragma once

#include <QList>
#include <functional>
#include <memory>

namespace vfsapp {

class BrowserView;

// The browser's commands that another area carries out.
enum class BrowserCommand {
  ItemActions,     // menus, keys, clipboard, preview, info panel, share link, uploads, drops
  StorageAdmin,    // storageAdminRequested(): the Buckets & Keys sheet
  BucketSettings,  // bucketSettingsRequested(bucket)
  Garage,          // garageRequested()
  Disk,            // diskRequested()
};

struct BrowserArea {
  QList<BrowserCommand> serves;
  // Makes the area's controller for one browser: a QObject whose parent is the view (the view
  // owns it), connected to the view's signals for the commands it serves.
  std::function<void(BrowserView&)> attach;
};

class BrowserAreas {
 public:
  void add(BrowserArea area) { m_areas.append(std::move(area)); }
  bool serves(BrowserCommand command) const {
    for (const BrowserArea& area : m_areas)
      if (area.serves.contains(command)) return true;
    return false;
  }
  void attachTo(BrowserView& view) const {
    for (const BrowserArea& area : m_areas)
      if (area.attach) area.attach(view);
  }

 private:
  QList<BrowserArea> m_areas;
};

}  // namespace vfsapp
