/*
 * Gives each browser view its own ItemActions, which the view owns as its child.
 */
#include "Views/Actions/ItemActionsArea.h"

#include "Views/Actions/ItemActions.h"

namespace vfsapp {

void ItemActionsArea::attach(BrowserView& view) const { new ItemActions(view); }

}  // namespace vfsapp
