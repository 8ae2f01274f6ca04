#include "Browser/DisplayOrder.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <algorithm>
#include <numeric>
#include <vector>

#include "Helpers/Formats.h"

namespace vfsapp {

namespace {

// The file manager's order of names: locale-aware, digit runs by value, letter case no primary
// difference. Under the C locale (which ignores numeric mode) en_US stands in.
QCollator& nameCollator() {
  static QCollator collator = [] {
    QLocale locale;
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator c(locale);
    c.setNumericMode(true);
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  return collator;
}

// The keys of one entry, computed once.
struct Keys {
  std::optional<QCollatorSortKey> name;
  std::optional<QCollatorSortKey> kind;
};

int compareKeys(const Entry& a, const Keys& ka, const Entry& b, const Keys& kb, SortKey by) {
  switch (by) {
    case SortKey::Kind: {
      const int c = ka.kind->compare(*kb.kind);
      if (c != 0) return c;
      break;
    }
    case SortKey::Modified: {
      const Timestamp ta = sortDate(a), tb = sortDate(b);
      if (ta < tb) return -1;
      if (tb < ta) return 1;
      break;
    }
    case SortKey::Size:
      if (a.size != b.size) return a.size < b.size ? -1 : 1;
      break;
    case SortKey::Name:
    case SortKey::None:
      break;
  }
  return ka.name->compare(*kb.name);
}

Keys keysOf(const Entry& e, SortKey by) {
  Keys k;
  k.name = nameCollator().sortKey(e.name);
  if (by == SortKey::Kind) k.kind = nameCollator().sortKey(kindName(e));
  return k;
}

}  // namespace

bool less(const Entry& a, const Entry& b, SortKey by) {
  return compareKeys(a, keysOf(a, by), b, keysOf(b, by), by) < 0;
}

QList<Entry> sortedForDisplay(const QList<Entry>& entries, SortKey by, bool ascending) {
  if (by == SortKey::None) return entries;
  std::vector<Keys> keys;
  keys.reserve(entries.size());
  for (const Entry& e : entries) keys.push_back(keysOf(e, by));
  std::vector<qsizetype> folders, files;
  for (qsizetype i = 0; i < entries.size(); ++i) (entries[i].isDir ? folders : files).push_back(i);
  auto before = [&](qsizetype x, qsizetype y) {
    const int c = compareKeys(entries[x], keys[x], entries[y], keys[y], by);
    return ascending ? c < 0 : c > 0;
  };
  std::stable_sort(folders.begin(), folders.end(), before);
  std::stable_sort(files.begin(), files.end(), before);
  QList<Entry> out;
  out.reserve(entries.size());
  for (qsizetype i : folders) out.append(entries[i]);
  for (qsizetype i : files) out.append(entries[i]);
  return out;
}

}  // namespace vfsapp
