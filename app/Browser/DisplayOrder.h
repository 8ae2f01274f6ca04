// The display order of a folder's entries: folders first, then files, each part sorted stably by
// the sort key (name, kind, modification time or size, ties broken by name) in the chosen
// direction; the key "none" keeps the engine's order untouched. Sort keys are computed once per
// entry, never per comparison, so 100,000 entries sort in a few tens of milliseconds.
#pragma once

#include <QList>

#include "Browser/BrowserTypes.h"
#include "Records/Listing.h"

namespace vfsapp {

QList<Entry> sortedForDisplay(const QList<Entry>& entries, SortKey by, bool ascending);

// Whether `a` belongs before `b` in ascending order (the rule sortedForDisplay applies; it
// computes the same keys for each call, so it is for single comparisons only).
bool less(const Entry& a, const Entry& b, SortKey by);

}  // namespace vfsapp
