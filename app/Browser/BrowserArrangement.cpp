#include "Browser/BrowserArrangement.h"

#include <malloc.h>

#include "Async/OffThread.h"
#include "Browser/BrowserColumns.h"
#include "Browser/BrowserPreferences.h"
#include "Browser/FileListModel.h"
#include "Helpers/Formats.h"
#include "Platform/Preferences.h"

namespace vfsapp {

namespace {

// Frees what a large folder's lists held on a worker thread: 100,000 entries take the main thread
// milliseconds to free. After a large list, the memory goes back to the system, not to the
// worker's own heap, where it would stay as resident memory of the application.
template <class... Values>
void freeElsewhere(Values&&... values) {
  const bool large = (... || (values.size() >= 10000));
  offThread::detach([large, ... kept = std::move(values)]() mutable {
    (..., (kept = {}));
    if (large) malloc_trim(0);
  });
}

// A first listing of at least this many entries shows its first rows before the whole sort.
constexpr qsizetype kFirstRowsFrom = 20000;
// How many: more than a tall window shows.
constexpr qsizetype kFirstRows = 200;
// A re-sort of at most this many rows moves the file list's own records on the main thread (a
// few milliseconds for 100,000); a larger one gets a new list made on the worker, as moving a
// million records takes the main thread 20-30 ms.
constexpr qsizetype kReorderInPlaceRows = 250000;

// Whether entry a comes before entry b in display order, compared without sort keys (the same
// order EntrySortKeys gives: folders first, the key, the name, then the listing's order).
bool displayedBefore(const QList<Entry>& listed, qsizetype a, qsizetype b, SortKey key,
                     bool ascending) {
  const Entry& x = listed[a];
  const Entry& y = listed[b];
  if (x.isDir != y.isDir) return x.isDir;
  int c = 0;
  switch (key) {
    case SortKey::Kind:
      c = NameOrder::compare(kindName(x), kindName(y));
      break;
    case SortKey::Modified:
      c = sortDate(x) < sortDate(y) ? -1 : sortDate(y) < sortDate(x) ? 1 : 0;
      break;
    case SortKey::Size:
      c = x.size < y.size ? -1 : x.size > y.size ? 1 : 0;
      break;
    case SortKey::None:
    case SortKey::Name:
      break;
  }
  if (c == 0) c = NameOrder::compare(x.name, y.name);
  if (!ascending) c = -c;
  return c != 0 ? c < 0 : a < b;
}

}  // namespace

// One arrangement's rows, made on the main thread or a worker: the listing they are of (with its
// keys) and, when made on a worker, the row changes from the rows shown when it started.
struct BrowserArrangement::Result {
  Latest::Ticket generation;
  bool newListing = false;
  QList<Entry> listed;
  EntrySortKeys keys;
  QList<Entry> rows;
  QList<qsizetype> indices;  // the listing's index of each row (when made with the keys)
  QList<Entry> base;
  std::optional<ListModel<Entry>::RowDiff> diff;
  // A new order of the very rows shown: `diff` only reorders them, `rows` stays empty and the
  // model moves its own records (made from `listed` and `indices` only if the rows shown
  // changed meanwhile).
  bool reorderOnly = false;
};

BrowserArrangement::BrowserArrangement(QObject* parent)
    : QObject(parent),
      m_files(new FileListModel(browserColumns(), this)),
      m_selectionModel(new QItemSelectionModel(m_files, this)) {
  connect(m_selectionModel, &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            if (!m_applyingRows) takeSelectionFrom(selected, deselected);
          });
  // Another browser, or the application's "Show Hidden Files", changed a shared preference.
  connect(&BrowserPreferences::instance(), &BrowserPreferences::changed, this, [this] {
    rearrange();
    Q_EMIT viewChanged();
  });
}

BrowserArrangement::~BrowserArrangement() = default;

// ---- preferences and view settings ------------------------------------------------------------

QString BrowserArrangement::viewModeRaw() const {
  return Preferences::text(QString::fromLatin1(Preferences::kViewMode), QStringLiteral("list"));
}
QString BrowserArrangement::sortKeyRaw() const {
  return Preferences::text(QString::fromLatin1(Preferences::kSortKey), QStringLiteral("name"));
}
bool BrowserArrangement::sortAscending() const {
  return Preferences::boolean(Preferences::kSortAscending, true);
}
bool BrowserArrangement::showHidden() const {
  return Preferences::boolean(Preferences::kShowHidden, false);
}

ViewMode BrowserArrangement::viewMode() const {
  if (m_folderView && m_folderView->mode) return *m_folderView->mode;
  return viewModeFromRaw(viewModeRaw()).value_or(ViewMode::List);
}
SortKey BrowserArrangement::sortKey() const {
  if (m_folderView && m_folderView->sort) return *m_folderView->sort;
  return sortKeyFromRaw(sortKeyRaw()).value_or(SortKey::Name);
}
bool BrowserArrangement::ascending() const {
  if (m_folderView && m_folderView->ascending) return *m_folderView->ascending;
  return sortAscending();
}

BrowserArrangement::Settings BrowserArrangement::settings() const {
  return Settings{showHidden(), m_filter, sortKey(), ascending()};
}

void BrowserArrangement::setViewMode(ViewMode mode) {
  Preferences::setText(QString::fromLatin1(Preferences::kViewMode), rawValue(mode));
  if (m_folderView) m_folderView->mode.reset();
  BrowserPreferences::instance().notify();
}

void BrowserArrangement::setSortKey(SortKey key) {
  Preferences::setText(QString::fromLatin1(Preferences::kSortKey), rawValue(key));
  if (m_folderView) {
    m_folderView->sort.reset();
    m_folderView->ascending.reset();
  }
  BrowserPreferences::instance().notify();
}

void BrowserArrangement::setAscending(bool ascending) {
  Preferences::setBoolean(Preferences::kSortAscending, ascending);
  if (m_folderView) m_folderView->ascending.reset();
  BrowserPreferences::instance().notify();
}

void BrowserArrangement::setShowHidden(bool show) {
  Preferences::setBoolean(Preferences::kShowHidden, show);
  BrowserPreferences::instance().notify();
}

void BrowserArrangement::setTableSort(SortKey key, bool ascending) {
  if (m_folderView) {
    m_folderView->sort.reset();
    m_folderView->ascending.reset();
  }
  // Only what changed is written (the writer thread saves the file).
  if (ascending != sortAscending()) Preferences::setBoolean(Preferences::kSortAscending, ascending);
  // The Name column stands for both "name" and "none".
  const SortKey stored = key == SortKey::None ? SortKey::Name : key;
  if (rawValue(stored) != sortKeyRaw())
    Preferences::setText(QString::fromLatin1(Preferences::kSortKey), rawValue(stored));
  BrowserPreferences::instance().notify();
}

void BrowserArrangement::setFilter(const QString& filter) {
  if (filter == m_filter) return;
  m_filter = filter;
  rearrange();
  Q_EMIT viewChanged();
}

void BrowserArrangement::setFolderView(std::optional<FinderView> view) {
  if (view == m_folderView) return;
  m_folderView = std::move(view);
  rearrange();
  Q_EMIT viewChanged();
}

// ---- listings ---------------------------------------------------------------------------------

void BrowserArrangement::setListed(QList<Entry> listed, std::function<void()> shown) {
  m_pendingListed = std::move(listed);
  m_pendingShown = std::move(shown);
  rearrange();
}

void BrowserArrangement::enterFolder(bool emptied) {
  m_folderView.reset();
  m_selection.clear();
  if (emptied) freeElsewhere(std::exchange(m_listed, {}), std::exchange(m_keys, {}));
  if (emptied) m_shownIndices.clear();
  m_pendingListed.reset();
  m_pendingShown = {};
  rearrange();
  Q_EMIT selectionChanged();
  Q_EMIT viewChanged();
}

// ---- the rows ---------------------------------------------------------------------------------

namespace {

// The indices of the entries shown: hidden names and the filter dropped.
QList<qsizetype> pickedOf(const QList<Entry>& listed, bool showHidden, const QString& filter) {
  QList<qsizetype> picked;
  picked.reserve(listed.size());
  for (qsizetype i = 0; i < listed.size(); ++i) {
    const Entry& e = listed[i];
    if (!showHidden && isHiddenName(e.name)) continue;
    if (!filter.isEmpty() && !e.name.contains(filter, Qt::CaseInsensitive)) continue;
    picked.append(i);
  }
  return picked;
}

}  // namespace

QList<Entry> BrowserArrangement::firstRows(const QList<Entry>& listed, bool showHidden,
                                           const QString& filter, SortKey key, bool ascending,
                                           qsizetype count) {
  QList<qsizetype> picked = pickedOf(listed, showHidden, filter);
  const auto end = picked.begin() + std::min(count, picked.size());
  if (key != SortKey::None)
    std::partial_sort(picked.begin(), end, picked.end(), [&](qsizetype a, qsizetype b) {
      return displayedBefore(listed, a, b, key, ascending);
    });
  QList<Entry> rows;
  rows.reserve(end - picked.begin());
  for (auto it = picked.begin(); it != end; ++it) rows.append(listed[*it]);
  return rows;
}

QList<Entry> BrowserArrangement::arranged(const QList<Entry>& listed, const EntrySortKeys& keys,
                                          bool showHidden, const QString& filter, SortKey key,
                                          bool ascending) {
  return rowsOf(listed, arrangedIndices(listed, keys, showHidden, filter, key, ascending));
}

QList<qsizetype> BrowserArrangement::arrangedIndices(const QList<Entry>& listed,
                                                     const EntrySortKeys& keys, bool showHidden,
                                                     const QString& filter, SortKey key,
                                                     bool ascending) {
  // Hidden names and the filter pick indices; the order comes from keys made once per listing.
  return keys.displayOrder(pickedOf(listed, showHidden, filter), key, ascending);
}

QList<Entry> BrowserArrangement::rowsOf(const QList<Entry>& listed,
                                        const QList<qsizetype>& indices) {
  QList<Entry> shown;
  shown.reserve(indices.size());
  for (qsizetype i : indices) shown.append(listed[i]);
  return shown;
}

std::optional<QList<qsizetype>> BrowserArrangement::resortRows(const QList<qsizetype>& baseIndices,
                                                               const QList<qsizetype>& indices,
                                                               qsizetype listedCount) {
  // Rows are told apart by their index in the one listing both orders are of: the row each
  // index had, then where each new row was. No path is hashed or compared.
  QList<qsizetype> rowOfIndex(listedCount, -1);
  for (qsizetype row = 0; row < baseIndices.size(); ++row) {
    const qsizetype index = baseIndices[row];
    if (index < 0 || index >= listedCount || rowOfIndex[index] >= 0)
      return std::nullopt;  // not rows of this listing after all
    rowOfIndex[index] = row;
  }
  QList<qsizetype> oldRowOf(indices.size());
  for (qsizetype row = 0; row < indices.size(); ++row) {
    const qsizetype index = indices[row];
    if (index < 0 || index >= listedCount) return std::nullopt;
    oldRowOf[row] = rowOfIndex[index];
  }
  return oldRowOf;
}

void BrowserArrangement::rearrange() {
  Result result;
  result.generation = m_generation.next();
  result.newListing = m_pendingListed.has_value();
  QList<Entry> listed = result.newListing ? *m_pendingListed : m_listed;
  EntrySortKeys keys;
  if (!result.newListing && m_keys.size() == m_listed.size()) keys = m_keys;
  // A new order of the listing shown: its rows' listing indices give the row changes.
  QList<qsizetype> baseIndices;
  if (!result.newListing && m_shownIndices.size() == m_files->rowCount())
    baseIndices = m_shownIndices;
  const Settings s = settings();
  // Nothing to sort: the rows go at once.
  if (listed.isEmpty()) {
    result.listed = std::move(listed);
    applyResult(std::move(result));
    return;
  }
  m_arranging = true;
  // A large folder's first listing into empty rows: its first rows show before the whole sort
  // (building the sort keys of 100,000 names takes a while), and the rest follow as one insert.
  const bool first = result.newListing && m_files->rowCount() == 0 &&
                     listed.size() >= kFirstRowsFrom && keys.size() != listed.size();
  const offThread::Receiver back(this);
  offThread::run(
      this,
      [this, back, first, result = std::move(result), listed = std::move(listed),
       keys = std::move(keys), s, base = m_files->records(),
       baseIndices = std::move(baseIndices)]() mutable {
        if (first) {
          QList<Entry> rows =
              firstRows(listed, s.showHidden, s.filter, s.key, s.ascending, kFirstRows);
          // The rows the whole arrangement's changes start from, once these show.
          base = rows;
          back.send([this, generation = result.generation, rows = std::move(rows)] {
            showFirstRows(generation, rows);
          });
        }
        if (keys.size() != listed.size()) keys = EntrySortKeys(listed);
        result.indices = arrangedIndices(listed, keys, s.showHidden, s.filter, s.key, s.ascending);
        // A re-sort of the rows shown: where each new row was, from the listing's indices.
        std::optional<QList<qsizetype>> oldRowOf;
        if (!result.newListing && baseIndices.size() == base.size())
          oldRowOf = resortRows(baseIndices, result.indices, listed.size());
        result.reorderOnly = oldRowOf && oldRowOf->size() == base.size() &&
                             base.size() <= kReorderInPlaceRows &&
                             std::none_of(oldRowOf->cbegin(), oldRowOf->cend(),
                                          [](qsizetype row) { return row < 0; });
        // Only the same rows in a new order need no new list: the model moves its own.
        if (!result.reorderOnly) result.rows = rowsOf(listed, result.indices);
        const bool extends = first && result.rows.size() >= base.size() &&
                             std::equal(base.cbegin(), base.cend(), result.rows.cbegin(),
                                        [](const Entry& a, const Entry& b) { return a == b; });
        if (extends) {
          // The first rows are the head of the whole: the rest is one insert after them.
          result.diff = ListModel<Entry>::RowDiff{};
          result.diff->from = base.size();
          if (result.rows.size() > base.size())
            result.diff->inserted.append({base.size(), result.rows.size()});
        } else if (result.reorderOnly) {
          // The new rows are the records shown: only their number is read, no value compared.
          result.diff = ListModel<Entry>::diffFromRows(base, base, std::move(*oldRowOf), true);
        } else if (oldRowOf) {
          result.diff =
              ListModel<Entry>::diffFromRows(base, result.rows, std::move(*oldRowOf), true);
        } else {
          result.diff = ListModel<Entry>::diff(base, result.rows);
        }
        result.base = std::move(base);
        result.listed = std::move(listed);
        result.keys = std::move(keys);
        return result;
      },
      [this](Result result) { applyResult(std::move(result)); });
}

void BrowserArrangement::showFirstRows(Latest::Ticket generation, const QList<Entry>& rows) {
  // Only while this arrangement is the newest and nothing shows yet.
  if (!m_generation.isCurrent(generation) || m_files->rowCount() > 0) return;
  m_applyingRows = true;
  m_shownIndices.clear();  // rows without their listing's indices
  m_files->setRecords(rows);
  syncSelectionModel();
  m_applyingRows = false;
}

void BrowserArrangement::applyResult(Result result) {
  // A newer listing or arrangement was asked for meanwhile: this one is stale.
  if (!m_generation.isCurrent(result.generation)) return;
  m_arranging = false;
  bool narrowed = false;
  std::function<void()> shown;
  QList<Entry> oldListed;
  EntrySortKeys oldKeys;
  if (result.newListing) {
    oldListed = std::exchange(m_listed, std::move(result.listed));
    oldKeys = std::exchange(m_keys, std::move(result.keys));
    m_pendingListed.reset();
    shown = std::move(m_pendingShown);
    m_pendingShown = {};
    if (!m_selection.isEmpty()) {
      QSet<QString> paths;
      paths.reserve(m_listed.size());
      for (const Entry& e : m_listed) paths.insert(e.path);
      narrowed = m_selection.removeIf([&](const QString& p) { return !paths.contains(p); }) > 0;
    }
  } else if (m_keys.size() != m_listed.size() && result.keys.size() == m_listed.size()) {
    m_keys = std::move(result.keys);
  }
  m_applyingRows = true;
  // The diff made on the worker fits while the rows it was made from are still the ones shown.
  const QList<Entry>& current = m_files->records();
  QList<Entry> replaced;
  const bool fits = result.diff && result.base.size() == current.size() &&
                    result.base.constData() == current.constData();
  if (fits && result.reorderOnly) {
    // The model's records are its own once the worker's copy of them goes: moved, not copied.
    result.base = {};
    m_files->applyOrder(*result.diff);
  } else if (fits) {
    replaced = m_files->apply(std::move(*result.diff), std::move(result.rows));
  } else {
    if (result.reorderOnly) result.rows = rowsOf(result.listed, result.indices);
    replaced = m_files->setRecords(std::move(result.rows));
  }
  m_shownIndices = std::move(result.indices);
  freeElsewhere(std::move(replaced), std::move(result.base), std::move(oldListed),
                std::move(oldKeys), std::move(result.listed), std::move(result.keys));
  syncSelectionModel();
  m_applyingRows = false;
  if (shown) shown();
  if (narrowed) Q_EMIT selectionChanged();
  Q_EMIT rowsArranged();
}

// ---- the selection ----------------------------------------------------------------------------

void BrowserArrangement::syncSelectionModel() {
  const bool wasApplying = m_applyingRows;
  m_applyingRows = true;
  QItemSelection rows;
  if (!m_selection.isEmpty()) {
    const QList<Entry>& records = m_files->records();
    const int last = ColumnCount - 1;
    int runStart = -1;
    for (int row = 0; row <= records.size(); ++row) {
      const bool selected = row < records.size() && m_selection.contains(records[row].path);
      if (selected && runStart < 0) runStart = row;
      if (!selected && runStart >= 0) {
        rows.select(m_files->index(runStart, 0), m_files->index(row - 1, last));
        runStart = -1;
      }
    }
  }
  if (rows != m_selectionModel->selection())
    m_selectionModel->select(rows, QItemSelectionModel::ClearAndSelect);
  m_applyingRows = wasApplying;
}

void BrowserArrangement::takeSelectionFrom(const QItemSelection& selected,
                                           const QItemSelection& deselected) {
  const QSet<QString> before = m_selection;
  const QList<Entry>& records = m_files->records();
  for (const QItemSelectionRange& range : deselected)
    for (int row = range.top(); row <= range.bottom(); ++row)
      if (row < records.size()) m_selection.remove(records[row].path);
  // A row stays selected while any of its cells is.
  for (const QItemSelectionRange& range : selected)
    for (int row = range.top(); row <= range.bottom(); ++row)
      if (row < records.size()) m_selection.insert(records[row].path);
  for (const QItemSelectionRange& range : deselected)
    for (int row = range.top(); row <= range.bottom(); ++row)
      if (row < records.size() && m_selectionModel->isRowSelected(row))
        m_selection.insert(records[row].path);
  if (m_selection != before) Q_EMIT selectionChanged();
}

void BrowserArrangement::setSelection(const QSet<QString>& paths) {
  if (paths == m_selection) return;
  m_selection = paths;
  syncSelectionModel();
  Q_EMIT selectionChanged();
}

QList<Entry> BrowserArrangement::selectedEntries() const {
  QList<Entry> out;
  if (m_selection.isEmpty()) return out;
  for (const Entry& e : m_listed)
    if (m_selection.contains(e.path)) out.append(e);
  return out;
}

}  // namespace vfsapp
