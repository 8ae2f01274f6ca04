// The order of names (case-insensitive, digit runs by value, en_US under the C locale) and the
// browser's display order over keys built once per listing.
#include <QtTest>

#include "Browser/NameOrder.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// "name" is a file; "name/" a folder; ":size" and "@seconds" give the size and the time.
Entry entry(const QString& spec) {
  // The suffixes are cut from the end inward, so a spec must be written name, "/", ":size",
  // "@seconds". "b/:5@100" loses "@100", then ":5", then "/", and leaves a folder "b". Taking the
  // size first would try to read "5@100" as a number and get 0.
  Entry e;
  QString name = spec;
  // Without "@" modTime keeps its default, which is how the undated rows are made.
  if (const qsizetype at = name.indexOf(QLatin1Char('@')); at >= 0) {
    e.modTime = Timestamp{name.mid(at + 1).toLongLong(), 0, 0};
    name.truncate(at);
  }
  if (const qsizetype colon = name.indexOf(QLatin1Char(':')); colon >= 0) {
    e.size = name.mid(colon + 1).toLongLong();
    name.truncate(colon);
  }
  // The slash is last only once the time and size are gone.
  if (name.endsWith(QLatin1Char('/'))) {
    e.isDir = true;
    name.chop(1);
  }
  e.name = name;
  e.path = QStringLiteral("p/%1").arg(spec);  // unique even where names repeat
  return e;
}

QStringList arranged(const QStringList& specs, SortKey key, bool ascending) {
  QList<Entry> entries;
  for (const QString& s : specs) entries.append(entry(s));
  // displayOrder returns indices into this list, so the list must keep its order while they are
  // used.
  const EntrySortKeys keys(entries);
  QStringList out;
  // Dropping "p/" from the path gives back the whole spec, so "a:1" and "A:2" can be told apart
  // though their names compare equal.
  for (qsizetype i : keys.displayOrder(key, ascending)) out << entries[i].path.mid(2);
  return out;
}

}  // namespace

class NameOrderTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  void names_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("sorted");
    // Compared as plain text, "Folder10" would come before "Folder9".
    QTest::newRow("digits by value") << QStringList{"Folder10", "Folder9", "Folder1"}
                                     << QStringList{"Folder1", "Folder9", "Folder10"};
    QTest::newRow("case no primary difference")
        << QStringList{"Cherry", "banana", "Apple"} << QStringList{"Apple", "banana", "Cherry"};
    // "a" and "A" compare equal, so only a stable sort keeps them as they were listed.
    QTest::newRow("equal names keep their order")
        << QStringList{"b", "a", "A", "B"} << QStringList{"a", "A", "b", "B"};
    // The zeros do not count: 0003 equals 3, and the "a" left over then puts "x0003a" after "x3";
    // 020 is 20, below 100.
    QTest::newRow("leading zeros and longer runs") << QStringList{"x100", "x020", "x3", "x0003a"}
                                                   << QStringList{"x3", "x0003a", "x020", "x100"};
    // The accented e ranks with the plain one, so the trailing 2 decides between the first two,
    // and both stay ahead of "Ezra" because c comes before z.
    QTest::newRow("accents") << QStringList{"eclair", "\u00e9clair2", "Ezra"}
                             << QStringList{"eclair", "\u00e9clair2", "Ezra"};
    QTest::newRow("empty and punctuation")
        << QStringList{"b", "", "_a", "a"} << QStringList{"", "_a", "a", "b"};
  }
  void names() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, sorted);
    NameOrder::sort(names);
    QCOMPARE(names, sorted);
  }

  // Large lists are ranked in slices at once: the same ranks as one comparison at a time.
  void largeListsRankAsPairsCompare() {
    // The prefixes include both cases of a and b, and the numbers jump about instead of rising, so
    // the list starts far from sorted. The product stays below 160 million and fits an int.
    QStringList names;
    for (int i = 0; i < 20000; ++i)
      names << QStringLiteral("%1file%2.%3")
                   .arg(QLatin1Char("aAbB_"[i % 5]))
                   .arg((i * 7919) % 3001)
                   .arg(i % 3);
    // Holds one rank per name, at the name's own index; names that compare equal share a rank.
    const QList<int> r = NameOrder::ranks(names);
    // Pairs far apart, so most lie in different slices.
    for (int i = 0; i < names.size(); i += 3) {
      // For i = 0 this gives j = 10007, which pairs "afile0.0" with "bfile1027.2".
      const int j = int((qint64(i) * 4099 + 10007) % names.size());
      const int c = NameOrder::compare(names[i], names[j]);
      // Less and equal must both agree, and greater then follows. Giving equal names different
      // ranks would fail here, as would one rank for two different names.
      QVERIFY2((c < 0) == (r[i] < r[j]) && (c == 0) == (r[i] == r[j]),
               qPrintable(names[i] + " / " + names[j]));
    }
  }

  // CI runs without LANG: the C locale still sorts as en_US does.
  void cLocaleSortsLikeADesktop() {
    QLocale::setDefault(QLocale::c());
    QStringList names{"a10", "A9", "a1"};
    NameOrder::sort(names);
    // Restored before the comparison, because a failing QCOMPARE leaves the slot at once and later
    // slots would run under the C locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(names, (QStringList{"a1", "A9", "a10"}));
  }

  void displayOrder_data() {
    QTest::addColumn<QStringList>("listing");
    QTest::addColumn<SortKey>("key");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("shown");
    const QStringList mixed{"b.txt", "Z/", "a.txt", "A/"};
    // With no sort key even folders are not moved to the front.
    QTest::newRow("none keeps the engine's order") << mixed << SortKey::None << true << mixed;
    QTest::newRow("none descending too") << mixed << SortKey::None << false << mixed;
    QTest::newRow("name: folders first")
        << mixed << SortKey::Name << true << QStringList{"A/", "Z/", "a.txt", "b.txt"};
    // The direction turns the order around within the folders and within the files, never between
    // the two groups.
    QTest::newRow("name descending: folders still first")
        << mixed << SortKey::Name << false << QStringList{"Z/", "A/", "b.txt", "a.txt"};
    QTest::newRow("digits by value")
        << QStringList{"f10", "f9"} << SortKey::Name << true << QStringList{"f9", "f10"};
    const QStringList twins{"a:1", "A:2", "b:3"};
    QTest::newRow("equal names stay in listing order") << twins << SortKey::Name << true << twins;
    // Descending is not the ascending list read backwards, which would put "A:2" before "a:1".
    QTest::newRow("equal names stay in listing order descending")
        << twins << SortKey::Name << false << QStringList{"b:3", "a:1", "A:2"};
    const QStringList sized{"c:5", "a:5", "b:1", "d:-1"};
    // A size of -1 sorts as a plain number, below every real size.
    QTest::newRow("size, ties by name")
        << sized << SortKey::Size << true << QStringList{"d:-1", "b:1", "a:5", "c:5"};
    // Here the direction applies to the tie-break as well: "c" comes before "a" among the entries
    // of size 5.
    QTest::newRow("size descending, ties by reverse name")
        << sized << SortKey::Size << false << QStringList{"c:5", "a:5", "b:1", "d:-1"};
    const QStringList timed{"b@200", "y", "a@100", "x"};
    // Entries without a time count as older than any dated one, so they lead here and trail when
    // descending, where their names are reversed too.
    QTest::newRow("undated first ascending, by name")
        << timed << SortKey::Modified << true << QStringList{"x", "y", "a@100", "b@200"};
    QTest::newRow("undated last descending")
        << timed << SortKey::Modified << false << QStringList{"b@200", "a@100", "y", "x"};
    // After the folder, the order fits the kind names "Document", "PDF document" and "plain text
    // document" compared without case; names decide within a kind.
    QTest::newRow("kind, documents together by name")
        << QStringList{"z.pdf", "README", "a.pdf", "LICENSE", "notes.txt", "b/"} << SortKey::Kind
        << true << QStringList{"b/", "LICENSE", "README", "a.pdf", "z.pdf", "notes.txt"};
  }
  void displayOrder() {
    QFETCH(QStringList, listing);
    QFETCH(SortKey, key);
    QFETCH(bool, ascending);
    QFETCH(QStringList, shown);
    QCOMPARE(arranged(listing, key, ascending), shown);
  }

  // The browser arranges the entries left after hiding and filtering: indices of one listing.
  void arrangesASubset() {
    QList<Entry> entries{entry("c"), entry(".hidden"), entry("a"), entry("b/")};
    const EntrySortKeys keys(entries);
    // The result holds indices of the full listing, not positions in the subset: "b/" is 3, "a" is
    // 2, "c" is 0. Positions would read 2, 1, 0. Index 1, the hidden entry, is not passed and so
    // must not appear.
    QCOMPARE(keys.displayOrder({0, 2, 3}, SortKey::Name, true), (QList<qsizetype>{3, 2, 0}));
    QCOMPARE(keys.displayOrder({}, SortKey::Size, false), QList<qsizetype>{});
    // Keys built from nothing are valid and empty.
    QCOMPARE(EntrySortKeys().size(), 0);
  }
};

QTEST_GUILESS_MAIN(NameOrderTest)

#include "NameOrderTest.moc"
