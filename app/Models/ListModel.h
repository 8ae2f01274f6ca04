// A table (or list) model over records that each know their identity(): transfers, jobs,
// connections, a folder's entries. Columns are given as a title and a cell function.
//
// setRecords() applies a whole new list as the smallest set of row changes it can find: rows
// whose identity went are removed, rows whose order changed are moved, new rows are inserted
// and rows whose value changed report dataChanged. Neighbouring rows travel together, so a
// first listing of 100,000 entries is one insert, and an update never resets the model: views
// keep their selection, current row and scroll position.
//
// A source that knows its row-level changes itself (TransfersStore: a progress event changes
// one row) hands them over with insertRecord, updateRecord and removeRecord, or through
// follow().
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>
#include <type_traits>
#include <utility>

#include "Models/RecordModel.h"

namespace vfsapp {

template <class T>
class ListModel : public RecordModel {
 public:
  using Identity = std::decay_t<decltype(std::declval<const T&>().identity())>;
  using Cell = std::function<QVariant(const T&, int role)>;
  struct Column {
    QString title;
    Cell cell;
  };

  explicit ListModel(QList<Column> columns, QObject* parent = nullptr)
      : RecordModel(titles(columns), parent), m_columns(std::move(columns)) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(m_records.size());
  }

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
      return {};
    const T& record = m_records[index.row()];
    if (role == IdentityRole) return QVariant::fromValue(record.identity());
    const Cell& cell = m_columns[index.column()].cell;
    return cell ? cell(record, role) : QVariant();
  }

  const QList<T>& records() const { return m_records; }
  const T& at(int row) const { return m_records[row]; }
  // The row of the first record with that identity.
  std::optional<int> rowOf(const Identity& identity) const {
    for (qsizetype row = 0; row < m_records.size(); ++row)
      if (m_records[row].identity() == identity) return int(row);
    return std::nullopt;
  }

  // Applies a whole new list (see the top of this file). Records with the same identity are told
  // apart by their order among themselves, so even a list with duplicates ends up exactly as given.
  void setRecords(QList<T> next);

  void insertRecord(int row, T record) {
    beginInsertRows({}, row, row);
    m_records.insert(row, std::move(record));
    endInsertRows();
  }
  void updateRecord(int row, T record) {
    if (m_records[row] == record) return;
    m_records[row] = std::move(record);
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
  }
  void removeRecord(int row) {
    beginRemoveRows({}, row, row);
    m_records.remove(row);
    endRemoveRows();
  }

  // Keeps this model in step with a store that reports row-level changes: one with records()
  // and the signals recordInserted(int), recordChanged(int), recordRemoved(int) and
  // recordsReset(). Either may go first: the connections end with the store or the model.
  template <class Store>
  void follow(const Store* store) {
    setRecords(store->records());
    connect(store, &Store::recordInserted, this,
            [this, store](int row) { insertRecord(row, store->records()[row]); });
    connect(store, &Store::recordChanged, this,
            [this, store](int row) { updateRecord(row, store->records()[row]); });
    connect(store, &Store::recordRemoved, this, [this](int row) { removeRecord(row); });
    connect(store, &Store::recordsReset, this, [this, store] { setRecords(store->records()); });
  }

  // A whole reorder that needs more single-row moves than this is reported as one layout change.
  static constexpr int kMaxMoves = 64;
  // More separate runs of changed rows than this are reported as one range.
  static constexpr int kMaxChangeRuns = 64;

 private:
  using Key = std::pair<Identity, int>;  // identity and its occurrence among equal identities

  static QStringList titles(const QList<Column>& columns) {
    QStringList out;
    for (const Column& c : columns) out.append(c.title);
    return out;
  }
  static QList<Key> keysOf(const QList<T>& records) {
    QList<Key> keys;
    keys.reserve(records.size());
    QHash<Identity, int> seen;
    for (const T& r : records) keys.append(Key(r.identity(), seen[r.identity()]++));
    return keys;
  }
  // Steps 1 to 3 of setRecords: afterwards the rows have the identities of `next`, in its order.
  void arrange(const QList<T>& next);
  void reorder(const QList<Key>& current, const QList<qsizetype>& oldRowOf);
  // Marks the members of one longest strictly increasing subsequence of `values`.
  static QList<bool> longestIncreasing(const QList<qsizetype>& values) {
    QList<qsizetype>
        tails;  // tails[l]: index of the smallest end of an increasing run of length l+1
    QList<qsizetype> previous(values.size(), -1);
    for (qsizetype i = 0; i < values.size(); ++i) {
      auto it = std::lower_bound(tails.begin(), tails.end(), values[i],
                                 [&](qsizetype index, qsizetype v) { return values[index] < v; });
      const qsizetype length = it - tails.begin();
      if (length > 0) previous[i] = tails[length - 1];
      if (it == tails.end())
        tails.append(i);
      else
        *it = i;
    }
    QList<bool> marked(values.size(), false);
    for (qsizetype i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = previous[i])
      marked[i] = true;
    return marked;
  }

  QList<Column> m_columns;
  QList<T> m_records;
};

template <class T>
void ListModel<T>::setRecords(QList<T> next) {
  if (m_records.isEmpty()) {
    // A first listing: one insert of every row.
    if (!next.isEmpty()) {
      beginInsertRows({}, 0, int(next.size() - 1));
      m_records = std::move(next);
      endInsertRows();
    }
    Q_EMIT recordsApplied();
    return;
  }
  // A listing of the same rows in the same order (the usual reload) needs no row bookkeeping.
  bool sameRows = m_records.size() == next.size();
  for (qsizetype i = 0; sameRows && i < next.size(); ++i)
    sameRows = m_records[i].identity() == next[i].identity();
  if (!sameRows) arrange(next);

  // 4. Changed values, in runs; more runs than kMaxChangeRuns are one range from the first
  // changed row to the last (views redraw that range once instead of hearing every row).
  QList<std::pair<qsizetype, qsizetype>> runs;
  for (qsizetype row = 0; row < next.size();) {
    if (m_records[row] == next[row]) {
      ++row;
      continue;
    }
    qsizetype end = row;
    while (end < next.size() && !(m_records[end] == next[end])) {
      m_records[end] = std::move(next[end]);
      ++end;
    }
    runs.append({row, end - 1});
    row = end;
  }
  if (runs.size() > kMaxChangeRuns) runs = {{runs.first().first, runs.last().second}};
  for (const auto& [first, last] : runs)
    Q_EMIT dataChanged(index(int(first), 0), index(int(last), columnCount() - 1));
  Q_EMIT recordsApplied();
}

template <class T>
void ListModel<T>::arrange(const QList<T>& next) {
  const QList<Key> nextKeys = keysOf(next);
  QList<Key> keys = keysOf(m_records);
  QHash<Key, qsizetype> nextRow;
  nextRow.reserve(nextKeys.size());
  for (qsizetype i = 0; i < nextKeys.size(); ++i) nextRow.insert(nextKeys[i], i);

  // 1. Rows that went, in runs, from the end so that earlier rows keep their numbers.
  for (qsizetype last = keys.size() - 1; last >= 0;) {
    if (nextRow.contains(keys[last])) {
      --last;
      continue;
    }
    qsizetype first = last;
    while (first > 0 && !nextRow.contains(keys[first - 1])) --first;
    beginRemoveRows({}, int(first), int(last));
    m_records.remove(first, last - first + 1);
    keys.remove(first, last - first + 1);
    endRemoveRows();
    last = first - 1;
  }

  // 2. The rows that stay, into the new order: the longest run of rows already in order stays
  // put and every other row moves once; a reorder that would move more rows than kMaxMoves
  // (a new sort order) is one layout change instead.
  QList<qsizetype> order(keys.size());
  for (qsizetype i = 0; i < keys.size(); ++i) order[i] = nextRow.value(keys[i]);
  const QList<bool> inPlace = longestIncreasing(order);
  const qsizetype moves = inPlace.count(false);
  if (moves > kMaxMoves) {
    // Sorted by the new row numbers worked out above: integers, never a key lookup per comparison.
    QList<qsizetype> byNewRow(keys.size());
    std::iota(byNewRow.begin(), byNewRow.end(), qsizetype(0));
    std::sort(byNewRow.begin(), byNewRow.end(),
              [&](qsizetype x, qsizetype y) { return order[x] < order[y]; });
    reorder(keys, byNewRow);
    QList<Key> target;
    target.reserve(keys.size());
    for (qsizetype i : byNewRow) target.append(keys[i]);
    keys = std::move(target);
  } else if (moves > 0) {
    // Rows that move, in their new order: each goes right after the row that precedes it in
    // the new list, which is in place already (or has just been moved there).
    QList<Key> moving;
    for (qsizetype i = 0; i < keys.size(); ++i)
      if (!inPlace[i]) moving.append(keys[i]);
    std::sort(moving.begin(), moving.end(),
              [&](const Key& x, const Key& y) { return nextRow[x] < nextRow[y]; });
    QList<Key> staying = keys;  // the remaining rows by their new row, to find a row's predecessor
    std::sort(staying.begin(), staying.end(),
              [&](const Key& x, const Key& y) { return nextRow[x] < nextRow[y]; });
    for (const Key& k : moving) {
      const qsizetype from = keys.indexOf(k);
      const qsizetype at = staying.indexOf(k);
      const qsizetype to = at == 0 ? 0 : keys.indexOf(staying[at - 1]) + 1;
      if (to == from || to == from + 1) continue;
      beginMoveRows({}, int(from), int(from), {}, int(to));
      const qsizetype dest = from < to ? to - 1 : to;
      m_records.move(from, dest);
      keys.move(from, dest);
      endMoveRows();
    }
  }

  // 3. New rows, in runs. The rows that stay are in the new order now, so every place where
  // the lists differ is a new record.
  for (qsizetype row = 0; row < nextKeys.size();) {
    if (row < keys.size() && keys[row] == nextKeys[row]) {
      ++row;
      continue;
    }
    // The run ends at the next row that stays (or at the end of the list).
    qsizetype end = row < keys.size() ? nextKeys.indexOf(keys[row], row) : nextKeys.size();
    beginInsertRows({}, int(row), int(end - 1));
    m_records.insert(row, end - row, T{});
    for (qsizetype i = row; i < end; ++i) m_records[i] = next[i];
    keys.insert(row, end - row, Key{});
    for (qsizetype i = row; i < end; ++i) keys[i] = nextKeys[i];
    endInsertRows();
    row = end;
  }
}

template <class T>
void ListModel<T>::reorder(const QList<Key>& before, const QList<qsizetype>& oldRowOf) {
  // Only rows that stay are reordered here; their count doesn't change. oldRowOf[new row] is
  // the row the record comes from.
  Q_UNUSED(before);
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  QList<qsizetype> newRow(oldRowOf.size());
  for (qsizetype i = 0; i < oldRowOf.size(); ++i) newRow[oldRowOf[i]] = i;
  QList<T> records;
  records.reserve(oldRowOf.size());
  for (qsizetype old : oldRowOf) records.append(std::move(m_records[old]));
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& i : from) to.append(index(int(newRow[i.row()]), i.column()));
  m_records = std::move(records);
  changePersistentIndexList(from, to);
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace vfsapp
