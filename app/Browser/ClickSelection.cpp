/*
 * Turns clicks into sets of selected paths, keeping the anchor between calls so that a later
 * Shift+click has a start.
 */
#include "Browser/ClickSelection.h"

#include <algorithm>

namespace vfsapp {

namespace {

std::optional<qsizetype> position(const QList<Entry>& shown, const QString& path) {
  for (qsizetype i = 0; i < shown.size(); ++i)
    if (shown[i].path == path) return i;
  return std::nullopt;
}

}  // namespace

void ClickSelection::click(const Entry& clicked, const QList<Entry>& shown,
                           QSet<QString>& selection, Qt::KeyboardModifiers modifiers) {
  if (modifiers.testFlag(Qt::ControlModifier)) {
    // remove() returns false for a path that wasn't selected, which makes this a toggle.
    if (!selection.remove(clicked.path)) selection.insert(clicked.path);
    m_anchor = clicked.path;
    return;
  }
  if (modifiers.testFlag(Qt::ShiftModifier) && m_anchor && !shown.isEmpty()) {
    const auto from = position(shown, *m_anchor);
    const auto to = position(shown, clicked.path);
    if (from && to) {
      QSet<QString> range;
      // Works in both directions: anchor 4 and click 1 select 1 to 4. The anchor stays, so the
      // next Shift+click measures from 4 again.
      for (qsizetype i = std::min(*from, *to); i <= std::max(*from, *to); ++i)
        range.insert(shown[i].path);
      selection = std::move(range);
      return;
    }
  }
  selection = {clicked.path};
  m_anchor = clicked.path;
}

}  // namespace vfsapp
