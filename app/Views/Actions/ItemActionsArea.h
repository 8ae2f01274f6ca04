// The item actions' area: attaches the item actions (ItemActions) to each browser.
#pragma once

#include "Actions/ItemActionsAreaRule.h"

namespace vfsapp {

class ItemActionsArea : public ItemActionsAreaRule {
 public:
  void attach(BrowserView& view) const override;
};

}  // namespace vfsapp
