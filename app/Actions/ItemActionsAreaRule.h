// The item actions as an area: the item and folder menus, keys, the clipboard, the preview, the
// info panel, share links, uploads, downloads and drops. They apply to every connection; the
// browser's Upload, Download and Info buttons show while the list has them.
#pragma once

#include "Browser/Area.h"

namespace vfsapp {

class ItemActionsAreaRule : public Area {
 public:
  static inline const QString kId = QStringLiteral("items");

  QString id() const override { return kId; }
  bool appliesTo(const ConnectionItem&, const std::optional<ShownFolder>&) const override {
    return true;
  }
};

}  // namespace vfsapp
