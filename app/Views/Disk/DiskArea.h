// The disk tools' area: attaches DiskTools to each browser and opens its sheet.
#pragma once

#include "Disk/DiskAreaRule.h"

namespace vfsapp {

class DiskArea : public DiskAreaRule {
 public:
  void attach(BrowserView& view) const override;
  void run(const QString& command, BrowserView& view, const QString& argument) const override;
};

}  // namespace vfsapp
