/*
 * Turns a look name into a drawing plan by trying a bundled picture, then an imported one, then a
 * symbol.
 */
#include "Looks/LookIcon.h"

#include <cmath>

#include "Looks/BundledIcon.h"
#include "Looks/CustomIcons.h"
#include "Looks/SidebarLook.h"

namespace vfsapp {

LookIcon::Plan LookIcon::plan() const {
  Plan p;
  if (auto bundled = BundledIcon::image(name)) {
    p.kind = Kind::Bundle;
    p.image = *bundled;
    p.frame = 1.35 * size;
    return p;
  }
  if (SidebarLook::kindOf(name) == SidebarLook::NameKind::Image) {
    p.kind = Kind::Imported;
    p.frame = 1.2 * size;
    p.corner = 0.2 * size;
    // Rounded up to whole device pixels: size 20 at ratio 2.0 gives side 48. Ratios below 1 count
    // as 1.
    const int side = qMax(1, int(std::ceil(p.frame * qMax(1.0, devicePixelRatio))));
    if (auto imported = CustomIcons::image(name, side))
      p.image = *imported;
    else
      p.symbol = QStringLiteral("questionmark.square.dashed");
    return p;
  }
  p.kind = Kind::Symbol;
  p.symbol = name;
  p.frame = size;
  return p;
}

}  // namespace vfsapp
