// How a browser arranges a folder's entries, without a window or an engine: the view settings
// and the folder's own settings in force, hidden names, the filter, the selection kept as paths
// and as rows, rows updated in place, and a newer listing dropping an older one that is still
// being arranged.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "Browser/BrowserArrangement.h"
#include "testsupport/TestSupport.h"

namespace vfsapp {

using namespace vfsapp::test;

namespace {

Entry entry(const QString& path, bool isDir = false, qint64 size = 0) {
  Entry e;
  e.path = path;
  e.name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  e.isDir = isDir;
  e.size = size;
  return e;
}

QStringList names(const QList<Entry>& entries) {
  QStringList out;
  for (const Entry& e : entries) out << e.name;
  return out;
}

// Hands `listed` over and waits until its rows are shown.
void show(BrowserArrangement& a, QList<Entry> listed) {
  bool shown = false;
  a.setListed(std::move(listed), [&shown] { shown = true; });
  QTRY_VERIFY_WITH_TIMEOUT(shown, 60000);
}

}  // namespace

class BrowserArrangementTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  void init() {
    BrowserArrangement a;
    a.setViewMode(ViewMode::List);
    a.setTableSort(SortKey::Name, true);
    a.setShowHidden(false);
  }

  // Stored settings, the folder's own settings over them, and what a user's choice clears.
  void settingsInForce() {
    BrowserArrangement a;
    QSignalSpy view(&a, &BrowserArrangement::viewChanged);
    show(a,
         {entry("big", false, 10), entry("small", false, 1), entry("dir", true), entry(".hidden")});
    QCOMPARE(names(a.entries()), QStringList({"dir", "big", "small"}));
    a.setFolderView(FinderView{ViewMode::Gallery, SortKey::Size, false});
    QCOMPARE(view.size(), 1);
    QCOMPARE(a.viewMode(), ViewMode::Gallery);
    QTRY_COMPARE_WITH_TIMEOUT(names(a.entries()), QStringList({"dir", "big", "small"}), 60000);
    QCOMPARE(a.sortKey(), SortKey::Size);
    QVERIFY(!a.ascending());
    // The same folder settings again change nothing.
    a.setFolderView(FinderView{ViewMode::Gallery, SortKey::Size, false});
    QCOMPARE(view.size(), 1);
    // A header click drops the folder's sort but keeps its mode.
    a.setTableSort(SortKey::Size, true);
    QCOMPARE(a.viewMode(), ViewMode::Gallery);
    QCOMPARE(a.sortKeyRaw(), QStringLiteral("size"));
    QTRY_COMPARE_WITH_TIMEOUT(names(a.entries()), QStringList({"dir", "small", "big"}), 60000);
    a.setViewMode(ViewMode::Columns);
    QCOMPARE(a.viewMode(), ViewMode::Columns);
    QCOMPARE(a.viewModeRaw(), QStringLiteral("columns"));
    // Hidden names and the filter.
    a.setShowHidden(true);
    QTRY_COMPARE_WITH_TIMEOUT(a.entries().size(), 4, 60000);
    a.setFilter(QStringLiteral("I"));
    QTRY_COMPARE_WITH_TIMEOUT(names(a.entries()), QStringList({"dir", ".hidden", "big"}), 60000);
    // Another folder: its own settings and the rows go.
    a.enterFolder(true);
    QVERIFY(!a.folderView());
    QVERIFY(a.entries().isEmpty());
    QVERIFY(a.listed().isEmpty());
  }

  // The selection is a set of paths: rows a view selects add their paths, hidden or filtered
  // entries stay selected, a new listing keeps only what it lists; no change resets the rows.
  void selectionAsPathsAndRows() {
    BrowserArrangement a;
    QSignalSpy resets(&a.files(), &QAbstractItemModel::modelReset);
    QSignalSpy selection(&a, &BrowserArrangement::selectionChanged);
    show(a, {entry("a.txt"), entry("b.txt"), entry(".c"), entry("d.md")});
    a.selectionModel().select(a.files().index(1, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(a.selection(), QSet<QString>({"b.txt"}));
    QCOMPARE(selection.size(), 1);
    a.setSelection({QStringLiteral(".c"), QStringLiteral("d.md")});
    QCOMPARE(a.selectionModel().selectedRows().size(), 1);
    QCOMPARE(names(a.selectedEntries()), QStringList({".c", "d.md"}));
    a.setFilter(QStringLiteral("txt"));
    QTRY_COMPARE_WITH_TIMEOUT(a.entries().size(), 2, 60000);
    QCOMPARE(a.selection().size(), 2);
    QCOMPARE(a.selectionModel().selectedRows().size(), 0);
    a.setFilter(QString());
    QTRY_COMPARE_WITH_TIMEOUT(a.selectionModel().selectedRows().size(), 1, 60000);
    selection.clear();
    show(a, {entry("a.txt"), entry("d.md")});
    QCOMPARE(a.selection(), QSet<QString>({"d.md"}));
    QCOMPARE(selection.size(), 1);
    QCOMPARE(a.selectionModel().selectedRows().first().row(), 1);
    QCOMPARE(resets.size(), 0);
  }

  // Every re-sort, even of three rows, is made off the main thread: the rows shown stay as they
  // are until the new ones come in one batch; of two re-sorts asked in a row only the newer
  // one's rows are applied.
  void everyResortIsMadeOffTheMainThread() {
    BrowserArrangement a;
    show(a, {entry("a", false, 1), entry("b", false, 3), entry("c", false, 2)});
    QSignalSpy arranged(&a, &BrowserArrangement::rowsArranged);
    QSignalSpy resets(&a.files(), &QAbstractItemModel::modelReset);
    a.setTableSort(SortKey::Size, true);
    QVERIFY(a.arranging());
    QCOMPARE(names(a.entries()), QStringList({"a", "b", "c"}));
    a.setTableSort(SortKey::Size, false);
    QTRY_VERIFY_WITH_TIMEOUT(!a.arranging(), 60000);
    QCOMPARE(names(a.entries()), QStringList({"b", "c", "a"}));
    QTest::qWait(0);
    QCOMPARE(arranged.size(), 1);
    QCOMPARE(resets.size(), 0);
  }

  // A re-sort puts the very rows shown in the new order: the file list keeps its storage (its
  // records are moved, not copied), a selected row stays selected where it went, and no row is
  // inserted, removed or reset; the order is the one a new listing in that order shows.
  void aResortMovesTheRowsShown() {
    BrowserArrangement a;
    QAbstractItemModelTester tester(&a.files(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<Entry> listed;
    for (int i = 0; i < 500; ++i)
      listed << entry(QStringLiteral("f%1").arg(i, 3, 10, QLatin1Char('0')), false, (i * 7) % 500);
    show(a, listed);
    a.setSelection({QStringLiteral("f123")});
    const Entry* storage = a.entries().constData();
    QSignalSpy inserted(&a.files(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&a.files(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy resets(&a.files(), &QAbstractItemModel::modelReset);
    QSignalSpy arranged(&a, &BrowserArrangement::rowsArranged);
    a.setTableSort(SortKey::Size, false);
    QTRY_COMPARE_WITH_TIMEOUT(arranged.size(), 1, 60000);
    QCOMPARE(a.entries().constData(), storage);
    QCOMPARE(a.entries().first().size, 499);
    QCOMPARE(a.entries().last().size, 0);
    QCOMPARE(inserted.size() + removed.size() + resets.size(), 0);
    const QModelIndexList selected = a.selectionModel().selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(a.entries()[selected.first().row()].path, QStringLiteral("f123"));
    // The same order as a listing arranged afresh.
    BrowserArrangement fresh;
    show(fresh, listed);
    QCOMPARE(a.entries(), fresh.entries());
  }

  // Two large listings in a row: only the newer one's rows show and only its continuation runs;
  // a change of the settings while it is arranged applies to it.
  void aNewerListingDropsAnOlderOne() {
    auto listing = [](const QString& folder, int count) {
      QList<Entry> out;
      for (int i = count; i-- > 0;) out << entry(folder + QStringLiteral("/f%1").arg(i), false, i);
      return out;
    };
    const int n = 60010;
    BrowserArrangement a;
    QSignalSpy arranged(&a, &BrowserArrangement::rowsArranged);
    bool olderShown = false, newerShown = false;
    a.setListed(listing(QStringLiteral("old"), n), [&] { olderShown = true; });
    a.setListed(listing(QStringLiteral("new"), n), [&] { newerShown = true; });
    a.setFilter(QStringLiteral("f1"));
    QTRY_VERIFY_WITH_TIMEOUT(newerShown, 60000);
    QVERIFY(!a.arranging());
    // Results of older arrangements that were still being made never show.
    QTest::qWait(0);
    QCOMPARE(arranged.size(), 1);
    QVERIFY(!olderShown);
    QCOMPARE(a.listed().size(), n);
    QVERIFY(a.entries().first().path.startsWith(QLatin1String("new/")));
    QCOMPARE(a.entries()[0].name, QStringLiteral("f1"));
    QCOMPARE(a.entries()[1].name, QStringLiteral("f10"));
    for (const Entry& e : a.entries()) QVERIFY(e.name.startsWith(QLatin1String("f1")));
  }

  // The first rows a large folder shows before its whole sort are the head of the whole order,
  // for every key and direction, with folders, hidden names, equal sizes and the filter.
  void firstRowsAreTheHeadOfTheWholeOrder() {
    QList<Entry> listed;
    for (int i = 0; i < 300; ++i) {
      Entry e = entry(QStringLiteral("d/%1File%2.%3")
                          .arg(i % 7 == 0 ? QStringLiteral(".") : QString())
                          .arg((i * 37) % 101)
                          .arg(i % 3 ? QStringLiteral("txt") : QStringLiteral("jpg")),
                      i % 11 == 0, (i * 13) % 5);
      if (i % 4) e.modTime = Timestamp{1700000000 + (i * 7) % 9, 0, 0};
      listed << e;
    }
    const EntrySortKeys keys(listed);
    for (SortKey key :
         {SortKey::Name, SortKey::Kind, SortKey::Modified, SortKey::Size, SortKey::None})
      for (bool ascending : {true, false})
        for (const QString& filter : {QString(), QStringLiteral("file1")})
          for (bool hidden : {false, true}) {
            const QList<Entry> whole =
                BrowserArrangement::arranged(listed, keys, hidden, filter, key, ascending);
            const QList<Entry> first =
                BrowserArrangement::firstRows(listed, hidden, filter, key, ascending, 40);
            QCOMPARE(first, whole.mid(0, 40));
          }
  }

  // A large folder's first listing shows its first rows, then the rest as one insert after
  // them; the listing counts as shown once, with every row in.
  void largeFirstListingShowsItsFirstRowsFirst() {
    QList<Entry> listed;
    for (int i = 30000; i-- > 0;) listed << entry(QStringLiteral("big/f%1").arg(i), false, i);
    BrowserArrangement a;
    QSignalSpy arranged(&a, &BrowserArrangement::rowsArranged);
    QSignalSpy resets(&a.files(), &QAbstractItemModel::modelReset);
    QList<std::pair<int, int>> inserts;
    connect(&a.files(), &QAbstractItemModel::rowsInserted, this,
            [&](const QModelIndex&, int first, int last) {
              inserts.append({first, last});
            });
    QStringList firstShown;
    connect(&a.files(), &QAbstractItemModel::rowsInserted, this, [&] {
      if (firstShown.isEmpty()) firstShown = names(a.entries());
    });
    show(a, listed);
    QCOMPARE(a.entries().size(), 30000);
    QCOMPARE(inserts.size(), 2);
    QCOMPARE(inserts[0].first, 0);
    QCOMPARE(inserts[1], std::make_pair(inserts[0].second + 1, 29999));
    QCOMPARE(firstShown, names(a.entries()).mid(0, firstShown.size()));
    QCOMPARE(firstShown.first(), QStringLiteral("f0"));
    QCOMPARE(a.entries()[2].name, QStringLiteral("f2"));
    QTest::qWait(0);
    QCOMPARE(arranged.size(), 1);
    QCOMPARE(resets.size(), 0);
  }
};

}  // namespace vfsapp

QTEST_GUILESS_MAIN(vfsapp::BrowserArrangementTest)
#include "BrowserArrangementTest.moc"
