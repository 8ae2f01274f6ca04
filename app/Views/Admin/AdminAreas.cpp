/*
 * Routes the open commands of both areas to the AdminActions object of the given browser. The
 * areas keep no state: the object is found among the view's direct children, or created there on
 * first use.
 */
#include "Views/Admin/AdminAreas.h"

#include "Views/Admin/AdminActions.h"
#include "Views/Admin/BucketSettingsView.h"
#include "Views/Admin/StorageAdminView.h"
#include "Views/Browser/BrowserView.h"

namespace vfsapp {

namespace {

AdminActions& actionsOf(BrowserView& view) {
  if (auto* actions = view.findChild<AdminActions*>(QString(), Qt::FindDirectChildrenOnly))
    return *actions;
  return *new AdminActions(view);
}

}  // namespace

// Called for its side effect: the AdminActions exists from here on.
void StorageAdminArea::attach(BrowserView& view) const { actionsOf(view); }

void StorageAdminArea::run(const QString& command, BrowserView& view, const QString&) const {
  if (command == kOpen) actionsOf(view).showStorageAdmin();
}

void BucketSettingsArea::attach(BrowserView& view) const { actionsOf(view); }

void BucketSettingsArea::run(const QString& command, BrowserView& view,
                             const QString& argument) const {
  if (command == kOpen && !argument.isEmpty()) actionsOf(view).showBucketSettings(argument);
}

}  // namespace vfsapp
