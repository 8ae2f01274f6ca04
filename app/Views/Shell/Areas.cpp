#include "Views/Shell/Areas.h"

#include "Views/Actions/ItemActionsArea.h"
#include "Views/Admin/AdminAreas.h"
#include "Views/Disk/DiskArea.h"
#include "Views/Garage/GarageArea.h"

namespace vfsapp {

// One line per area, in the order the toolbar and the sidebar show their commands.
BrowserAreas applicationAreas() {
  BrowserAreas areas;
  areas.add<ItemActionsArea>();
  areas.add<BucketSettingsArea>();
  areas.add<GarageArea>();
  areas.add<StorageAdminArea>();
  areas.add<DiskArea>();
  return areas;
}

}  // namespace vfsapp
