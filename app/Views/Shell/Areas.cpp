#include "Views/Shell/Areas.h"

#include "Views/Actions/ItemActions.h"
#include "Views/Admin/AdminActions.h"
#include "Views/Admin/BucketSettingsView.h"
#include "Views/Admin/StorageAdminView.h"
#include "Views/Disk/DiskTools.h"
#include "Views/Garage/GarageActions.h"

namespace vfsapp {

// One line per area: the commands it serves and how it attaches to a browser.
BrowserAreas applicationAreas() {
  BrowserAreas areas;
  areas.add({{BrowserCommand::ItemActions}, [](BrowserView& view) { new ItemActions(view); }});
  areas.add({{BrowserCommand::StorageAdmin, BrowserCommand::BucketSettings},
             [](BrowserView& view) { new AdminActions(view); }});
  areas.add({{BrowserCommand::Disk}, [](BrowserView& view) { new DiskTools(view); }});
  areas.add({{BrowserCommand::Garage}, [](BrowserView& view) { new GarageActions(view); }});
  return areas;
}

}  // namespace vfsapp
