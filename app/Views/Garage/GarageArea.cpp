/*
 * Creates a GarageActions for a browser view; run later finds it among the view's direct children
 * and opens it, ignoring other commands.
 */
#include "Views/Garage/GarageArea.h"

#include "Views/Browser/BrowserView.h"
#include "Views/Garage/GarageActions.h"

namespace vfsapp {

void GarageArea::attach(BrowserView& view) const { new GarageActions(view); }

void GarageArea::run(const QString& command, BrowserView& view, const QString&) const {
  if (command != kOpen) return;
  if (auto* actions = view.findChild<GarageActions*>(QString(), Qt::FindDirectChildrenOnly))
    actions->open();
}

}  // namespace vfsapp
