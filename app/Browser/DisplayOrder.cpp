/*
 * Sorts indices over precomputed keys, then copies the entries out in that order.
 */
#include "Browser/DisplayOrder.h"

#include "Browser/NameOrder.h"

namespace vfsapp {

bool less(const Entry& a, const Entry& b, SortKey by) {
  const EntrySortKeys keys(QList<Entry>{a, b});
  return keys.less(0, 1, by);
}

QList<Entry> sortedForDisplay(const QList<Entry>& entries, SortKey by, bool ascending) {
  // Returns before any keys are built, so the direction has no effect here.
  if (by == SortKey::None) return entries;
  const EntrySortKeys keys(entries);
  QList<Entry> out;
  out.reserve(entries.size());
  for (qsizetype i : keys.displayOrder(by, ascending)) out.append(entries[i]);
  return out;
}

}  // namespace vfsapp
