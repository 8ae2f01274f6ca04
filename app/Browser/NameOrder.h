// The order of names as the desktop's file manager shows them, and the browser's display order
// over sort keys computed once per listing.
//
// Names compare without regard to case, with runs of digits by their value ("Folder9" before
// "Folder10"), in the user's locale; under the C locale (no LANG, as on CI machines) in en_US,
// so every machine sorts as a desktop does.
//
// For the browser: build the keys once when a listing arrives, then arrange as often as the
// sort key, the direction, the hidden-items switch or the filter change; a re-sort compares
// integers only, never texts.
//
//   m_keys = EntrySortKeys(listing.entries);               // once per listing
//   QList<qsizetype> shown = …;                            // indices of the entries to show, in
//                                                          // listing order (hidden, filter)
//   QList<qsizetype> rows = m_keys.displayOrder(shown, sortKey, ascending);
//
// displayOrder: with SortKey::None the indices as given (the engine's order, folders not moved);
// otherwise folders first, then files, each part sorted stably by the key (name, kindName, sortDate
// or size; equal kinds, dates and sizes fall back to the name). A descending order swaps the
// whole comparison, name tie-break included, but folders still come first. Entries equal by key
// and name keep their listing order in both directions.
#pragma once

#include <QCollator>
#include <QList>
#include <QString>
#include <QStringList>

#include "Browser/BrowserTypes.h"
#include "Client/Timestamp.h"
#include "Records/Listing.h"

namespace vfsapp {

namespace NameOrder {

// Compares two names: negative, zero or positive.
int compare(const QString& a, const QString& b);
// Whether a comes before b.
inline bool less(const QString& a, const QString& b) { return compare(a, b) < 0; }
// Sorts names stably in this order.
void sort(QStringList& names);
// Ranks of the texts: equal ranks for texts that compare equal, a smaller rank for a text that
// comes first. One collation key per text, sorted once.
QList<int> ranks(const QStringList& texts);

}  // namespace NameOrder

// The sort keys of one listing's entries, by index into that listing.
class EntrySortKeys {
 public:
  EntrySortKeys() = default;
  explicit EntrySortKeys(const QList<Entry>& entries);

  qsizetype size() const { return m_isDir.size(); }

  // Whether entry a comes before entry b in ascending order of the key (None sorts by name).
  bool less(qsizetype a, qsizetype b, SortKey key) const;

  // The given indices in display order (see the top of this file).
  QList<qsizetype> displayOrder(const QList<qsizetype>& indices, SortKey key, bool ascending) const;
  // All entries in display order.
  QList<qsizetype> displayOrder(SortKey key, bool ascending) const;

 private:
  QList<int> m_name;        // rank of the name
  QList<int> m_kind;        // rank of kindName()
  QList<Timestamp> m_date;  // sortDate()
  QList<qint64> m_size;
  QList<bool> m_isDir;
};

}  // namespace vfsapp
