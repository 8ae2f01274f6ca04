// Garage administration's area: attaches GarageActions to each browser and opens its sheet.
#pragma once

#include "Garage/GarageAreaRule.h"

namespace vfsapp {

class GarageArea : public GarageAreaRule {
 public:
  void attach(BrowserView& view) const override;
  void run(const QString& command, BrowserView& view, const QString& argument) const override;
};

}  // namespace vfsapp
