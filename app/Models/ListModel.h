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
  // Returns the records it replaced, for a caller that would rather free a large list elsewhere.
  QList<T> setRecords(QList<T> next) {
    RowDiff changes = diff(m_records, next);
    return apply(std::move(changes), std::move(next));
  }

  // The row changes that turn `current` into `next`, worked out in one pass over both lists
  // (identities looked up in hash tables, never searched row by row). Touches no model: made on
  // a worker thread for a large list, then handed to apply() on the main thread.
  struct RowDiff {
    qsizetype from = 0;                               // rows of `current`
    QList<std::pair<qsizetype, qsizetype>> removed;   // runs, last first
    QList<qsizetype> layout;                          // staying rows by new row, when reordered
    QList<std::pair<qsizetype, qsizetype>> moves;     // single-row moves (from, to), in order
    QList<std::pair<qsizetype, qsizetype>> inserted;  // runs [first, end) of the new rows
    QList<std::pair<qsizetype, qsizetype>> changed;   // runs of rows whose value changed
  };
  static RowDiff diff(const QList<T>& current, const QList<T>& next);
  // The same for a caller that knows where each row of `next` was: oldRowOf[new row] is its row
  // in `current` (-1: a new record), each row of `current` named at most once. A re-sort knows
  // that from the listing's indices and needs no identity looked up. `sameValues`: the staying
  // records are the very ones shown (a new order of one listing), so no value is compared.
  static RowDiff diffFromRows(const QList<T>& current, const QList<T>& next,
                              QList<qsizetype> oldRowOf, bool sameValues);
  // Applies a diff made from records() as they are now, with the list it was made for, as one
  // batch of row signals. Returns the records it replaced (see setRecords()).
  QList<T> apply(RowDiff diff, QList<T> next);
  // Applies a diff that only puts the rows shown in a new order (diffFromRows of the very records
  // shown, none added, gone or changed: a re-sort), moving the records where they go instead of
  // taking a new list, so no record is copied (a new list of 100,000 entries takes longer to
  // make than to sort). Persistent indices follow their rows, as with apply().
  void applyOrder(const RowDiff& diff);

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
  // The row in `next` of each row of `current` (-1: gone). Equal identities are matched by
  // their order among themselves.
  static QList<qsizetype> newRows(const QList<T>& current, const QList<T>& next) {
    QList<qsizetype> out(current.size(), -1);
    // The usual case, no identity twice in `next`: one table of identities, one lookup a row.
    QHash<Identity, qsizetype> byIdentity;
    byIdentity.reserve(next.size());
    bool unique = true;
    for (qsizetype i = 0; i < next.size() && unique; ++i) {
      byIdentity.insert(next[i].identity(), i);
      unique = byIdentity.size() == i + 1;
    }
    if (unique) {
      QList<bool> taken(next.size(), false);  // a repeated identity of `current` matches once
      for (qsizetype i = 0; i < current.size(); ++i) {
        const qsizetype row = byIdentity.value(current[i].identity(), -1);
        if (row >= 0 && !taken[row]) {
          out[i] = row;
          taken[row] = true;
        }
      }
      return out;
    }
    const QList<Key> keys = keysOf(current);
    const QList<Key> nextKeys = keysOf(next);
    QHash<Key, qsizetype> nextRow;
    nextRow.reserve(nextKeys.size());
    for (qsizetype i = 0; i < nextKeys.size(); ++i) nextRow.insert(nextKeys[i], i);
    for (qsizetype i = 0; i < keys.size(); ++i) out[i] = nextRow.value(keys[i], -1);
    return out;
  }
  static QList<Key> keysOf(const QList<T>& records) {
    QList<Key> keys;
    keys.reserve(records.size());
    QHash<Identity, int> seen;
    for (const T& r : records) keys.append(Key(r.identity(), seen[r.identity()]++));
    return keys;
  }
  // `ordered`, when given, is the staying records already in their new order. Returns the
  // records it replaced.
  QList<T> reorder(const QList<qsizetype>& oldRowOf, const QList<T>* ordered);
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
typename ListModel<T>::RowDiff ListModel<T>::diff(const QList<T>& current, const QList<T>& next) {
  if (current.isEmpty()) return diffFromRows(current, next, {}, true);  // a first listing
  // oldRowOf[new row]: the row of `current` it comes from, or -1 for a new record.
  QList<qsizetype> oldRowOf(next.size(), -1);
  bool sameRows = current.size() == next.size();
  for (qsizetype i = 0; sameRows && i < next.size(); ++i)
    sameRows = current[i].identity() == next[i].identity();
  if (sameRows) {
    // The usual reload: the same rows in the same order need no row bookkeeping.
    std::iota(oldRowOf.begin(), oldRowOf.end(), qsizetype(0));
  } else {
    const QList<qsizetype> newRowOf = newRows(current, next);
    for (qsizetype i = 0; i < newRowOf.size(); ++i)
      if (newRowOf[i] >= 0) oldRowOf[newRowOf[i]] = i;
  }
  return diffFromRows(current, next, std::move(oldRowOf), false);
}

template <class T>
typename ListModel<T>::RowDiff ListModel<T>::diffFromRows(const QList<T>& current,
                                                          const QList<T>& next,
                                                          QList<qsizetype> oldRowOf,
                                                          bool sameValues) {
  RowDiff p;
  p.from = current.size();
  if (current.isEmpty()) {
    if (!next.isEmpty()) p.inserted.append({0, next.size()});  // a first listing: one insert
    return p;
  }
  bool inOrder = current.size() == next.size();
  for (qsizetype i = 0; inOrder && i < next.size(); ++i) inOrder = oldRowOf[i] == i;
  if (!inOrder) {
    QList<qsizetype> newRowOf(current.size(), -1);
    for (qsizetype i = 0; i < oldRowOf.size(); ++i)
      if (oldRowOf[i] >= 0) newRowOf[oldRowOf[i]] = i;

    // 1. Rows that went, in runs, from the end so that earlier rows keep their numbers.
    for (qsizetype last = newRowOf.size() - 1; last >= 0;) {
      if (newRowOf[last] >= 0) {
        --last;
        continue;
      }
      qsizetype first = last;
      while (first > 0 && newRowOf[first - 1] < 0) --first;
      p.removed.append({first, last});
      last = first - 1;
    }

    // 2. The rows that stay, into the new order: the longest run of rows already in order stays
    // put and every other row moves once; a reorder that would move more rows than kMaxMoves
    // (a new sort order) is one layout change instead.
    QList<qsizetype> order;  // the new rows of the staying rows, in their present order
    order.reserve(newRowOf.size());
    for (qsizetype r : newRowOf)
      if (r >= 0) order.append(r);
    // Of two neighbours out of order at least one moves, so more than twice kMaxMoves of them
    // (any new sort order of a large list) is a layout change without looking further.
    qsizetype descents = 0;
    for (qsizetype i = 1; i < order.size(); ++i) descents += order[i - 1] > order[i] ? 1 : 0;
    const QList<bool> inPlace =
        descents > 2 * kMaxMoves ? QList<bool>(order.size(), false) : longestIncreasing(order);
    const qsizetype moves = inPlace.count(false);
    if (moves > kMaxMoves) {
      // The staying rows by new row: the new rows are distinct and below next.size(), so each
      // is put in its slot instead of sorted.
      QList<qsizetype> slot(next.size(), -1);
      for (qsizetype x = 0; x < order.size(); ++x) slot[order[x]] = x;
      p.layout.reserve(order.size());
      for (qsizetype x : slot)
        if (x >= 0) p.layout.append(x);
    } else if (moves > 0) {
      // Rows that move, in their new order: each goes right after the row that precedes it in
      // the new list, which is in place already (or has just been moved there). At most
      // kMaxMoves rows, each found in the simulated rows once.
      QList<qsizetype> rows = order;  // the staying rows' new rows, as the model holds them
      QList<qsizetype> moving;
      for (qsizetype i = 0; i < order.size(); ++i)
        if (!inPlace[i]) moving.append(order[i]);
      std::sort(moving.begin(), moving.end());
      QList<qsizetype> staying = order;  // by new row, to find a row's predecessor
      std::sort(staying.begin(), staying.end());
      for (qsizetype k : moving) {
        const qsizetype from = rows.indexOf(k);
        const qsizetype at = std::lower_bound(staying.begin(), staying.end(), k) - staying.begin();
        const qsizetype to = at == 0 ? 0 : rows.indexOf(staying[at - 1]) + 1;
        if (to == from || to == from + 1) continue;
        p.moves.append({from, to});
        rows.move(from, from < to ? to - 1 : to);
      }
    }

    // 3. New rows, in runs: the staying rows are in the new order now, so every new row that
    // comes from nowhere is inserted.
    for (qsizetype row = 0; row < next.size();) {
      if (oldRowOf[row] >= 0) {
        ++row;
        continue;
      }
      qsizetype end = row;
      while (end < next.size() && oldRowOf[end] < 0) ++end;
      p.inserted.append({row, end});
      row = end;
    }
  }

  // 4. Changed values, in runs; more runs than kMaxChangeRuns are one range from the first
  // changed row to the last (views redraw that range once instead of hearing every row).
  for (qsizetype row = 0; !sameValues && row < next.size();) {
    if (oldRowOf[row] < 0 || current[oldRowOf[row]] == next[row]) {
      ++row;
      continue;
    }
    qsizetype end = row;
    while (end < next.size() && oldRowOf[end] >= 0 && !(current[oldRowOf[end]] == next[end])) ++end;
    p.changed.append({row, end - 1});
    row = end;
  }
  if (p.changed.size() > kMaxChangeRuns)
    p.changed = {{p.changed.first().first, p.changed.last().second}};
  return p;
}

template <class T>
QList<T> ListModel<T>::apply(RowDiff p, QList<T> next) {
  Q_ASSERT(p.from == m_records.size());
  QList<T> replaced;
  for (const auto& [first, last] : p.removed) {
    beginRemoveRows({}, int(first), int(last));
    if (first == 0 && last == m_records.size() - 1)
      replaced = std::exchange(m_records, QList<T>());
    else
      m_records.remove(first, last - first + 1);
    endRemoveRows();
  }
  // Without new rows, `next` is the staying records in their new order already.
  if (!p.layout.isEmpty()) replaced = reorder(p.layout, p.inserted.isEmpty() ? &next : nullptr);
  for (const auto& [from, to] : p.moves) {
    beginMoveRows({}, int(from), int(from), {}, int(to));
    m_records.move(from, from < to ? to - 1 : to);
    endMoveRows();
  }
  // One run of new rows and nothing else (a first listing, or the rest of a large one after its
  // first rows): the rows are `next` at once, never copied one by one.
  const bool insertOnly =
      p.inserted.size() == 1 && p.removed.isEmpty() && p.layout.isEmpty() && p.moves.isEmpty() &&
      p.from + p.inserted.first().second - p.inserted.first().first == next.size();
  for (const auto& [first, end] : p.inserted) {
    beginInsertRows({}, int(first), int(end - 1));
    if (insertOnly) {
      replaced = std::exchange(m_records, next);
    } else {
      m_records.insert(first, end - first, T{});
      for (qsizetype i = first; i < end; ++i) m_records[i] = next[i];
    }
    endInsertRows();
  }
  // The rows have the identities of `next` in its order now; the values come with it.
  if (replaced.isEmpty())
    replaced = std::exchange(m_records, std::move(next));
  else
    m_records = std::move(next);
  for (const auto& [first, last] : p.changed)
    Q_EMIT dataChanged(index(int(first), 0), index(int(last), columnCount() - 1));
  Q_EMIT recordsApplied();
  return replaced;
}

template <class T>
void ListModel<T>::applyOrder(const RowDiff& p) {
  Q_ASSERT(p.from == m_records.size());
  Q_ASSERT(p.removed.isEmpty() && p.inserted.isEmpty() && p.changed.isEmpty());
  if (!p.layout.isEmpty()) reorder(p.layout, nullptr);
  for (const auto& [from, to] : p.moves) {
    beginMoveRows({}, int(from), int(from), {}, int(to));
    m_records.move(from, from < to ? to - 1 : to);
    endMoveRows();
  }
  Q_EMIT recordsApplied();
}

template <class T>
QList<T> ListModel<T>::reorder(const QList<qsizetype>& oldRowOf, const QList<T>* ordered) {
  // Only rows that stay are reordered here; their count doesn't change. oldRowOf[new row] is
  // the row the record comes from.
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  QList<T> replaced;
  if (ordered) {
    replaced = std::exchange(m_records, *ordered);
  } else {
    // Moved where they go in place, one cycle of the permutation after the other: no record is
    // copied and no list made.
    T* records = m_records.data();
    QList<bool> done(oldRowOf.size(), false);
    for (qsizetype start = 0; start < oldRowOf.size(); ++start) {
      if (done[start] || oldRowOf[start] == start) continue;
      T held = std::move(records[start]);
      for (qsizetype row = start;;) {
        done[row] = true;
        const qsizetype from = oldRowOf[row];
        if (from == start) {
          records[row] = std::move(held);
          break;
        }
        records[row] = std::move(records[from]);
        row = from;
      }
    }
  }
  const QModelIndexList from = persistentIndexList();
  if (!from.isEmpty()) {
    QList<qsizetype> newRow(oldRowOf.size());
    for (qsizetype i = 0; i < oldRowOf.size(); ++i) newRow[oldRowOf[i]] = i;
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& i : from) to.append(index(int(newRow[i.row()]), i.column()));
    changePersistentIndexList(from, to);
  }
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  return replaced;
}

}  // namespace vfsapp
