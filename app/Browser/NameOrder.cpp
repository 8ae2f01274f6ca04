/*
 * Orders names by locale-aware collation and arranges a listing's entries by precomputed keys.
 * ranks() does the collation work and turns texts into integers; sort() and the EntrySortKeys
 * constructor both build on it. After that, less() and displayOrder() compare stored ranks, dates
 * and sizes by index, so the indices passed in must belong to the listing the keys were built
 * from.
 */
#include "Browser/NameOrder.h"

#include <QHash>
#include <algorithm>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

#include "Helpers/Formats.h"

namespace vfsapp {

namespace NameOrder {

namespace {

// One collator per thread (a collator isn't safe to share between threads), made again when
// the default locale changes.
const QCollator& collator() {
  thread_local QString localeName;
  thread_local QCollator instance;
  const QLocale locale = displayLocale();
  // The empty name forces the set-up on a thread's first call; later calls rebuild only after a
  // locale change.
  if (localeName != locale.name() || localeName.isEmpty()) {
    instance = QCollator(locale);
    instance.setNumericMode(true);
    instance.setCaseSensitivity(Qt::CaseInsensitive);
    instance.setIgnorePunctuation(false);
    localeName = locale.name();
  }
  return instance;
}

}  // namespace

int compare(const QString& a, const QString& b) { return collator().compare(a, b); }

void sort(QStringList& names) {
  const QList<int> r = ranks(names);
  QList<qsizetype> order(names.size());
  std::iota(order.begin(), order.end(), 0);
  // Stable sorting on ranks keeps names that compare equal in their given order.
  std::stable_sort(order.begin(), order.end(),
                   [&](qsizetype x, qsizetype y) { return r[x] < r[y]; });
  QStringList sorted;
  sorted.reserve(names.size());
  for (qsizetype i : order) sorted.append(names[i]);
  names = std::move(sorted);
}

QList<int> ranks(const QStringList& texts) {
  // Collation keys are the costly part: large lists are keyed and sorted in up to four slices
  // at once (each thread with its own collator), then the slices are merged.
  const size_t n = size_t(texts.size());
  // hardware_concurrency() may return 0 when the number is unknown; the clamp then gives one
  // slice.
  const size_t slices =
      n < 8192 ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
  // Optional because a QCollatorSortKey can't be default-constructed; each slot is filled before
  // it is compared.
  std::vector<std::optional<QCollatorSortKey>> keys(n);
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  auto before = [&](int x, int y) { return keys[size_t(x)]->compare(*keys[size_t(y)]) < 0; };
  std::vector<size_t> bounds;
  // For 10000 texts and four slices the bounds are 0, 2500, 5000, 7500 and 10000.
  for (size_t s = 0; s <= slices; ++s) bounds.push_back(n * s / slices);
  auto work = [&](size_t s) {
    // Fetched inside the worker so that each thread gets its own collator. The workers need no
    // lock: each writes only its own range of keys and order, and its sort compares only keys from
    // that range.
    const QCollator& c = collator();
    for (size_t i = bounds[s]; i < bounds[s + 1]; ++i) keys[i] = c.sortKey(texts[qsizetype(i)]);
    std::sort(order.begin() + qsizetype(bounds[s]), order.begin() + qsizetype(bounds[s + 1]),
              before);
  };
  if (slices == 1) {
    work(0);
  } else {
    std::vector<std::thread> threads;
    for (size_t s = 1; s < slices; ++s) threads.emplace_back(work, s);
    work(0);
    // The merges read keys across slices, so every worker must have finished first.
    for (std::thread& t : threads) t.join();
    // Merges neighbouring runs of doubling width. With three slices the first pass joins 0 and 1
    // and leaves 2 alone; the second joins that pair with 2, the min() holding the end at the last
    // bound.
    for (size_t width = 1; width < slices; width *= 2)
      for (size_t s = 0; s + width < slices; s += 2 * width)
        std::inplace_merge(
            order.begin() + qsizetype(bounds[s]), order.begin() + qsizetype(bounds[s + width]),
            order.begin() + qsizetype(bounds[std::min(s + 2 * width, slices)]), before);
  }
  QList<int> out(texts.size(), 0);
  int rank = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    // The rank rises only where neighbours differ, so "b", "a", "B" get 1, 0, 1. The unstable sort
    // above therefore can't affect the result: equal texts share a rank whatever their order.
    if (i > 0 && keys[size_t(order[i - 1])]->compare(*keys[size_t(order[i])]) != 0) ++rank;
    out[order[i]] = rank;
  }
  return out;
}

}  // namespace NameOrder

EntrySortKeys::EntrySortKeys(const QList<Entry>& entries) {
  const qsizetype n = entries.size();
  QStringList names;
  names.reserve(n);
  m_date.reserve(n);
  m_size.reserve(n);
  m_isDir.reserve(n);
  // Kinds repeat: rank each distinct kind once.
  QHash<QString, int> kindIndex;
  QStringList kinds;
  QList<int> kindOf;
  kindOf.reserve(n);
  for (const Entry& e : entries) {
    names.append(e.name);
    m_date.append(sortDate(e));
    m_size.append(e.size);
    m_isDir.append(e.isDir);
    const QString kind = kindName(e);
    auto it = kindIndex.constFind(kind);
    if (it == kindIndex.constEnd()) {
      it = kindIndex.insert(kind, int(kinds.size()));
      kinds.append(kind);
    }
    kindOf.append(*it);
  }
  m_name = NameOrder::ranks(names);
  const QList<int> kindRanks = NameOrder::ranks(kinds);
  m_kind.reserve(n);
  // Goes from an entry to its distinct kind, then to that kind's rank.
  for (int k : kindOf) m_kind.append(kindRanks[k]);
}

bool EntrySortKeys::less(qsizetype a, qsizetype b, SortKey key) const {
  switch (key) {
    case SortKey::Kind:
      if (m_kind[a] != m_kind[b]) return m_kind[a] < m_kind[b];
      break;
    case SortKey::Modified:
      if (!(m_date[a] == m_date[b])) return m_date[a] < m_date[b];
      break;
    case SortKey::Size:
      if (m_size[a] != m_size[b]) return m_size[a] < m_size[b];
      break;
    case SortKey::None:
    case SortKey::Name:
      break;
  }
  return m_name[a] < m_name[b];
}

QList<qsizetype> EntrySortKeys::displayOrder(const QList<qsizetype>& indices, SortKey key,
                                             bool ascending) const {
  if (key == SortKey::None) return indices;
  QList<qsizetype> folders, files;
  // Splitting first keeps folders ahead of files in both directions, and appending in the given
  // order is what the stable sorts preserve for ties.
  for (qsizetype i : indices) (m_isDir[i] ? folders : files).append(i);
  auto sortPart = [&](QList<qsizetype>& part) {
    if (ascending)
      std::stable_sort(part.begin(), part.end(),
                       [&](qsizetype a, qsizetype b) { return less(a, b, key); });
    else
      std::stable_sort(part.begin(), part.end(),
                       [&](qsizetype a, qsizetype b) { return less(b, a, key); });
  };
  sortPart(folders);
  sortPart(files);
  folders.append(files);
  return folders;
}

QList<qsizetype> EntrySortKeys::displayOrder(SortKey key, bool ascending) const {
  QList<qsizetype> all(size());
  std::iota(all.begin(), all.end(), qsizetype(0));
  return displayOrder(all, key, ascending);
}

}  // namespace vfsapp
