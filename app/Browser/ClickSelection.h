// A click on an item of the icon grid turned into a new selection, as desktops do: a plain click
// selects the item alone, Ctrl+click toggles it, Shift+click selects the range from the anchor
// (the item of the last plain or Ctrl click) to the clicked item in the order shown. Ctrl wins
// over Shift; Alt and Meta play no part. A stale anchor (its item gone or not shown) makes a
// Shift+click a plain click.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "Records/Listing.h"

namespace vfsapp {

class ClickSelection {
 public:
  // Changes `selection` (a set of paths) for a click on `clicked` among `shown` (display order)
  // with the modifier keys held.
  void click(const Entry& clicked, const QList<Entry>& shown, QSet<QString>& selection,
             Qt::KeyboardModifiers modifiers);
  const std::optional<QString>& anchor() const { return m_anchor; }

 private:
  std::optional<QString> m_anchor;
};

}  // namespace vfsapp
