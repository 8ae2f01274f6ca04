/*
 * Gives each attached browser a DiskTools, which the browser owns as its QObject parent, and on
 * kOpen finds that direct child and opens it.
 */
#include "Views/Disk/DiskArea.h"

#include "Views/Browser/BrowserView.h"
#include "Views/Disk/DiskTools.h"

namespace vfsapp {

void DiskArea::attach(BrowserView& view) const { new DiskTools(view); }

void DiskArea::run(const QString& command, BrowserView& view, const QString&) const {
  if (command != kOpen) return;
  if (auto* tools = view.findChild<DiskTools*>(QString(), Qt::FindDirectChildrenOnly))
    tools->open();
}

}  // namespace vfsapp
