// The .DS_Store reader: the file's structure, its limits (offsets, counts, cycles, depth, sizes),
// record values, and the view settings read from them. Fixtures come from a small writer.
#include <QtTest>

#include "Browser/DsStore.h"
#include "DsStoreWriter.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::dstest;

namespace {

// Builds .DS_Store files in memory and checks what DsStore reads from them. The helpers here make
// single records and node chains, which simpleFile or a Bud1 writer wraps into whole files. Each
// folderViews row pairs a file and an entry name with an expected text, and this function turns
// the view that DsStore::folderView returns into that text. "none" means no view came back at all,
// while "-" marks one field left unset in a view that did. Other tests compare raw record values,
// name matching and the sort key mapping directly.
QString describe(const std::optional<FinderView>& v) {
  if (!v) return QStringLiteral("none");
  return QStringLiteral("mode=%1 sort=%2 ascending=%3")
      .arg(v->mode ? rawValue(*v->mode) : QStringLiteral("-"),
           v->sort ? rawValue(*v->sort) : QStringLiteral("-"),
           v->ascending ? (*v->ascending ? QStringLiteral("yes") : QStringLiteral("no"))
                        : QStringLiteral("-"));
}

// The default name "." is the folder's own entry; passing another name stores the setting for an
// item inside it.
QByteArray vstl(const QByteArray& style, const QString& name = QStringLiteral(".")) {
  return record(name, "vstl", typeV(style));
}
// List-view settings sorted by `column`, with that column's direction when given.
QByteArray listView(const QByteArray& code, const QString& column,
                    std::optional<bool> ascending = {}, bool columnsAsList = false) {
  QVariantMap settings{{"sortColumn", column}};
  QVariantMap entry{{"width", 120}};
  // Without a direction the key is left out rather than written as false, so rows can tell "unset"
  // from "descending".
  if (ascending) entry.insert("ascending", *ascending);
  // In the list form the entry does not say which column it belongs to; only the map form ties the
  // direction to `column`.
  if (columnsAsList)
    settings.insert("columns", QVariantList{entry});
  else
    settings.insert("columns", QVariantMap{{column, entry}});
  return record(".", code, blobV(bplist(settings)));
}
QByteArray iconView(const QString& arrangement) {
  return record(".", "icvp",
                blobV(bplist(QVariantMap{{"arrangeBy", arrangement}, {"iconSize", 64.0}})));
}

// A chain of inner nodes `levels` deep (the root included) ending in a leaf with a vstl record.
QByteArray chain(int levels) {
  // Block 0 is the tree header and names block 1 as root. Inner node i sits in block i and points
  // to i + 1, so chain(3) gives inner nodes in blocks 1 and 2 and the leaf in block 3. The inner
  // nodes hold no records, so the view can only come from the leaf at the bottom.
  Bud1 f;
  f.blocks = {treeHeader(1)};
  for (int i = 1; i < levels; ++i) f.blocks.append(inner({}, quint32(i + 1)));
  f.blocks.append(leaf({vstl("clmv")}));
  return f.build();
}

}  // namespace

// QtTest finds the tests through these private slots, and a slot ending in _data supplies the rows
// for the slot of the same name, so renaming one without the other breaks the pair.
class DsStoreTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  // Values are streamed into each row in the order the columns are added here: file, entry name,
  // expected text. The types must match the columns too.
  void folderViews_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("view");
    const QString none = QStringLiteral("none");
    const QByteArray good = simpleFile({vstl("clmv")});
    const QString columns = QStringLiteral("mode=columns sort=- ascending=-");

    QTest::newRow("empty data") << QByteArray() << "." << none;
    // Nineteen bytes is one short of the smallest length named by the row, so the start of the
    // file cannot be read in full.
    QTest::newRow("shorter than 20 bytes") << good.left(19) << "." << none;
    // The start of the file is intact here; only its last 40 bytes are missing.
    QTest::newRow("cut short") << good.left(good.size() - 40) << "." << none;
    QTest::newRow("columns view") << good << "." << columns;
    {
      // One writer is reused for several rows, so each altered field is put back before the next
      // is changed. Otherwise a row could be refused for the previous row's reason.
      Bud1 f;
      f.blocks = {treeHeader(1), leaf({vstl("clmv")})};
      f.first = 2;
      QTest::newRow("first word 2") << f.build() << "." << none;
      f.first = 1;
      f.magic = "bud1";
      QTest::newRow("magic in lower case") << f.build() << "." << none;
      f.magic = "Bud2";
      QTest::newRow("magic differs") << f.build() << "." << none;
      f.magic = "Bud1";
      f.rootsDiffer = true;
      QTest::newRow("root offsets differ") << f.build() << "." << none;
    }
    {
      // 256 addresses fill the table exactly: no padding before the table of contents.
      Bud1 f;
      f.blocks = {treeHeader(1), leaf({vstl("Nlsv")})};
      // Two real blocks plus 254 fillers (i from 2 to 255) make exactly 256.
      for (int i = 2; i < 256; ++i) f.blocks.append(u32(0));
      QTest::newRow("256 blocks, no padding") << f.build() << "."
                                              << "mode=list sort=- ascending=-";
      // One more block makes 257, which pushes the address table to the next multiple of 256. A
      // reader that got the padding wrong would look for the table of contents in the wrong place.
      f.blocks.append(u32(0));
      QTest::newRow("257 blocks, padded to 512") << f.build() << "."
                                                 << "mode=list sort=- ascending=-";
      Bud1 big;
      big.blocks = {treeHeader(1), leaf({vstl("Nlsv")})};
      // Only the stated count is raised, to one above the limit; two blocks are still all that is
      // written.
      big.blockCount = 65536;
      QTest::newRow("more than 65,535 blocks") << big.build() << "." << none;
    }
    {
      Bud1 f;
      // Two trees share the file: the header in block 0 leads to the "clmv" leaf in block 2, the
      // one in block 3 to the "icnv" leaf in block 1. The later DSDB entry names block 0, so
      // columns is expected; icons would mean the first entry had won.
      f.blocks = {treeHeader(2), leaf({vstl("icnv")}), leaf({vstl("clmv")}), treeHeader(1)};
      f.toc = {{"DSDB", 3}, {"DSDB", 0}};
      QTest::newRow("DSDB twice: the later wins") << f.build() << "."
                                                  << "mode=columns sort=- ascending=-";
      f.toc = {{"other", 0}};
      QTest::newRow("no DSDB") << f.build() << "." << none;
      f.toc = {};
      QTest::newRow("empty table of contents") << f.build() << "." << none;
      f.toc = {{"DSDB", 0}};
      // The count claims 4,096 entries although one is present. It is reset before the next row,
      // so that row tests only the block number 9, with blocks 0 to 3 in the file.
      f.tocCount = 4096;
      QTest::newRow("4,096 table entries") << f.build() << "." << none;
      f.tocCount.reset();
      f.toc = {{"DSDB", 9}};
      QTest::newRow("DSDB block outside the table") << f.build() << "." << none;
    }
    {
      Bud1 f;
      // The root is block 1 and its first child is also block 1, so following children without a
      // check would never end.
      f.blocks = {treeHeader(1), inner({{1, vstl("clmv")}}, 2), leaf({})};
      QTest::newRow("a node whose child is itself") << f.build() << "." << none;
      // Block 2 is a child of the root and again of block 3. There is no cycle, yet a block
      // reached twice is enough to refuse the file.
      f.blocks = {treeHeader(1), inner({{2, vstl("clmv")}}, 3), leaf({}), inner({}, 2)};
      QTest::newRow("two nodes share a child") << f.build() << "." << none;
      f.blocks = {treeHeader(1), inner({{7, vstl("clmv")}}, 2), leaf({})};
      QTest::newRow("child outside the block table") << f.build() << "." << none;
      // The node is just two words, the second being the record count, with no records behind it.
      f.blocks = {treeHeader(1), u32(0) + u32(65536)};
      QTest::newRow("a node of 65,536 records") << f.build() << "." << none;
    }
    // These two rows pin the depth limit from both sides, with the root counted as a level.
    QTest::newRow("32 levels") << chain(32) << "." << columns;
    QTest::newRow("33 levels") << chain(33) << "." << none;
    {
      // Records meet in key order: the first child, the record after it, the rightmost child.
      Bud1 f;
      // The walk meets icons, then columns, then list, so the last one is the answer.
      f.blocks = {treeHeader(1), inner({{2, vstl("clmv")}}, 3), leaf({vstl("icnv")}),
                  leaf({vstl("Nlsv")})};
      QTest::newRow("the vstl met last wins") << f.build() << "."
                                              << "mode=list sort=- ascending=-";
    }
    QTest::newRow("another file's long is read past")
        << simpleFile({record("a.txt", "Iloc", longV(7)), vstl("clmv")}) << "." << columns;
    // The length of an unknown type can't be known, so the start of the next record is lost. The
    // good vstl after it therefore does not rescue the file.
    QTest::newRow("an unknown value type fails the file")
        << simpleFile({record("a.txt", "icon", {"pict", u32(0)}), vstl("clmv")}) << "." << none;
    // The limit covers names nobody asked for as well: this record belongs to another entry, yet
    // it costs the folder its view. The next row is one unit shorter and passes.
    QTest::newRow("a name of 4,096 units")
        << simpleFile({record(QString(4096, 'x'), "Iloc", longV(7)), vstl("clmv")}) << "." << none;
    QTest::newRow("a name of 4,095 units")
        << simpleFile({record(QString(4095, 'x'), "Iloc", longV(7)), vstl("clmv")}) << "."
        << columns;
    QTest::newRow("a blob longer than the file")
        << simpleFile({record("a", "bwsp", {"blob", u32(1000000)}), vstl("clmv")}) << "." << none;
    QTest::newRow("vstl stored as a long")
        << simpleFile({record(".", "vstl", longV(7))}) << "." << none;
    // An unrecognised style yields no view at all, not a view with an unset mode.
    QTest::newRow("an unknown style") << simpleFile({vstl("abcd")}) << "." << none;
    QTest::newRow("every gallery style") << simpleFile({vstl("Flwv")}) << "."
                                         << "mode=gallery sort=- ascending=-";
    QTest::newRow("codes compare with case")
        << simpleFile({record(".", "vstL", typeV("clmv"))}) << "." << none;
    QTest::newRow("date added, descending")
        << simpleFile({listView("lsvp", "dateAdded", false)}) << "."
        << "mode=- sort=modified ascending=no";
    // The direction is stored as true but expected as "-", because an entry in a list names no
    // column to match with "size".
    QTest::newRow("columns as a list") << simpleFile({listView("lsvp", "size", true, true)}) << "."
                                       << "mode=- sort=size ascending=-";
    // An lsvp that parses settles the list step even when its column is unknown: lsvP, with a
    // usable "name", is not consulted. The sort then comes from the icon arrangement, which brings
    // no direction.
    QTest::newRow("unknown sort column ends the list step")
        << simpleFile({listView("lsvp", "label"), listView("lsvP", "name", true), iconView("kind")})
        << "."
        << "mode=- sort=kind ascending=-";
    // Unlike the row above, a blob that can't be parsed counts as absent, so lsvP is tried next.
    QTest::newRow("lsvp that isn't a property list falls through")
        << simpleFile({record(".", "lsvp", blobV("not a plist")), listView("lsvP", "size", true)})
        << "."
        << "mode=- sort=size ascending=yes";
    QTest::newRow("lsvp as XML")
        << simpleFile(
               {record(".", "lsvp",
                       blobV("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                             "<key>sortColumn</key><string>kind</string><key>columns</key><dict>"
                             "<key>kind</key><dict><key>ascending</key><false/></dict></dict>"
                             "</dict></plist>"))})
        << "."
        << "mode=- sort=kind ascending=no";
    // Only the column is replaced by the arrangement. The direction still comes from the list
    // settings, hence kind with ascending=yes, though it was stored for name.
    QTest::newRow("icon mode: the arrangement wins")
        << simpleFile({vstl("icnv"), listView("lsvp", "name", true), iconView("kind")}) << "."
        << "mode=icons sort=kind ascending=yes";
    QTest::newRow("list mode: the list sort stays")
        << simpleFile({vstl("Nlsv"), listView("lsvp", "name", true), iconView("kind")}) << "."
        << "mode=list sort=name ascending=yes";
    // Here "none" is a real sort key, produced by "grid", and differs from "-", which would mean
    // no sort was found.
    QTest::newRow("only a grid arrangement") << simpleFile({iconView("grid")}) << "."
                                             << "mode=- sort=none ascending=-";
    QTest::newRow("records of other names only")
        << simpleFile({vstl("clmv", "Photos"), record("a.txt", "Iloc", longV(1))}) << "." << none;
    QTest::newRow("a subfolder's entry in its parent's file")
        << simpleFile({vstl("Nlsv"), vstl("clmv", "Photos")}) << "Photos" << columns;
    QTest::newRow("canonically equivalent names are equal")
        << simpleFile({vstl("clmv", QStringLiteral("Cafe\u0301"))}) << QStringLiteral("Caf\u00e9")
        << columns;
    // 0xD800 is a high surrogate and needs a low one after it; followed by "x" it is not valid
    // UTF-16.
    QTest::newRow("undecodable name becomes empty")
        << simpleFile({vstl("clmv", QString(QChar(0xD800)) + "x")}) << "." << none;
    {
      // Blocks that overlap make the walk read more than the file holds: refused. (A big leaf
      // reached through two block numbers.)
      QList<QByteArray> many;
      // The 400 records make the leaf large enough that reading it twice exceeds the size of the
      // whole file.
      for (int i = 0; i < 400; ++i)
        many.append(record(QStringLiteral("f%1").arg(i), "Iloc", longV(quint32(i))));
      many.append(vstl("clmv"));
      Bud1 f;
      f.blocks = {treeHeader(1), inner({{2, vstl("Nlsv")}}, 3), leaf(many), u32(0)};
      // Block 3 is given the place of block 2. The numbers differ, so a check for repeated block
      // numbers would not notice; the total amount read does.
      f.alias = {{3, 2}};
      QTest::newRow("overlapping blocks") << f.build() << "." << none;
      f.alias = {};
      // Block 3 becomes an empty leaf of its own. The root's "Nlsv" record follows the big leaf's
      // "clmv" in key order, so list wins.
      f.blocks[3] = leaf({});
      QTest::newRow("the same tree without overlap") << f.build() << "."
                                                     << "mode=list sort=- ascending=-";
    }
  }
  void folderViews() {
    QFETCH(QByteArray, file);
    QFETCH(QString, name);
    QFETCH(QString, view);
    QCOMPARE(describe(DsStore::folderView(file, name)), view);
  }

  void recordValues() {
    // Covers each value type plus the odd cases: a bool byte of 2 reads as true, a second "long"
    // replaces the first (0xFFFFFFFF becomes 5), and the record named "other" is left out. Invalid
    // bytes in a type become U+FFFD one by one, while a lone surrogate empties the whole string.
    // The "bad8" literal is split because "\xfe" would otherwise take the following "ab" as more
    // hex digits.
    const QByteArray file = simpleFile(
        {record(".", "bool", boolV(true)), record(".", "bol0", boolV(false)),
         record(".", "bol2", {"bool", "\x02"}), record(".", "long", longV(0xFFFFFFFF)),
         record(".", "shor", longV(3, "shor")), record(".", "type", typeV("clmv")),
         record(".", "blob", blobV(QByteArray("\x00\x01", 2))),
         record(".", "ustr", ustrV(QStringLiteral("h\u00e9llo \U0001F600"))),
         record(".", "comp", compV(0x100000002ULL)), record(".", "dutc", compV(7, "dutc")),
         record(".", "bad8",
                {"type",
                 "\xff\xfe"
                 "ab"}),
         record(".", "bad6", {"ustr", u32(1) + QByteArray("\xdc\x00", 2)}),
         record("other", "long", longV(1)), record(".", "long", longV(5))});
    const auto found = DsStore::records(file, QStringLiteral("."));
    QVERIFY(found);
    const DsStore::Records expected{
        {"bool", DsStore::Value::boolean(true)},
        {"bol0", DsStore::Value::boolean(false)},
        {"bol2", DsStore::Value::boolean(true)},
        {"long", DsStore::Value::longValue(5)},
        {"shor", DsStore::Value::longValue(3)},
        {"type", DsStore::Value::fourCC("clmv")},
        {"blob", DsStore::Value::blob(QByteArray("\x00\x01", 2))},
        {"ustr", DsStore::Value::ustr(QStringLiteral("h\u00e9llo \U0001F600"))},
        {"comp", DsStore::Value::comp(0x100000002ULL)},
        {"dutc", DsStore::Value::comp(7)},
        {"bad8", DsStore::Value::fourCC(QStringLiteral("\ufffd\ufffdab"))},
        {"bad6", DsStore::Value::ustr(QString())}};
    // Comparing the keys first catches missing or extra records; the loop then names the key whose
    // value differs.
    QCOMPARE(found->keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it)
      QVERIFY2(found->value(it.key()) == *it, qPrintable(it.key()));
    // A name without records gives an empty result, not a failure. The fallback holds one entry,
    // so a failed read would show size 1 and not pass as 0.
    QCOMPARE(DsStore::records(file, QStringLiteral("nobody"))
                 .value_or(DsStore::Records{{"x", {}}})
                 .size(),
             0);
    // A failed read returns no value. The explicit length 8 is needed because the literal starts
    // with zero bytes.
    QVERIFY(!DsStore::records(QByteArray("\0\0\0\1Bud1", 8), QStringLiteral(".")));
  }

  // Names are compared as Unicode text: canonically equivalent forms match, whatever order their
  // marks come in, while a name whose run of marks is longer than any the wanted name has (in its
  // decomposed form) can't be equivalent and is passed over without being normalised.
  void equivalentNamesAndLongRunsOfMarks_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<bool>("matches");
    QString marks = QStringLiteral("e");
    // Builds "e" with 4,000 marks, alternating U+0323 and U+0301, so normalising would have to
    // reorder them. At 4,001 units the name stays below the 4,096 that would get the file refused.
    for (int i = 0; i < 4000; ++i) marks += QChar(i % 2 ? 0x0301 : 0x0323);
    QTest::newRow("precomposed and decomposed")
        << QStringLiteral("caf\u00e9") << QStringLiteral("cafe\u0301") << true;
    QTest::newRow("decomposed and precomposed")
        << QStringLiteral("cafe\u0301") << QStringLiteral("caf\u00e9") << true;
    QTest::newRow("marks in another order")
        << QStringLiteral("e\u0301\u0323") << QStringLiteral("e\u0323\u0301") << true;
    // U+1EB9 decomposes to "e" and U+0323, so both sides end up with the same two marks once put
    // in canonical order.
    QTest::newRow("precomposed with a mark, two marks")
        << QStringLiteral("\u1EB9\u0301") << QStringLiteral("e\u0301\u0323") << true;
    QTest::newRow("one mark more")
        << QStringLiteral("e\u0301\u0323\u0301") << QStringLiteral("e\u0323\u0301") << false;
    QTest::newRow("a long run against the folder") << marks << QStringLiteral(".") << false;
    // The wanted name has an equally long run, so the shortcut must not skip this one.
    QTest::newRow("a long run against itself") << marks << marks << true;
  }
  void equivalentNamesAndLongRunsOfMarks() {
    QFETCH(QString, stored);
    QFETCH(QString, wanted);
    QFETCH(bool, matches);
    // The vstl record shows whether the stored name matched. The record for "." follows it, so a
    // skipped name must still be read past correctly.
    const QByteArray file =
        simpleFile({record(stored, "vstl", typeV("clmv")), record(".", "long", longV(1))});
    const auto found = DsStore::records(file, wanted);
    QVERIFY(found);
    QCOMPARE(found->contains(QStringLiteral("vstl")), matches);
  }

  void sortKeys_data() {
    QTest::addColumn<QString>("finder");
    QTest::addColumn<QString>("key");
    // The four date columns share one key. "Name" and the empty string are unknown, which shows
    // that matching is exact and case counts.
    for (auto [f, k] :
         std::initializer_list<std::pair<const char*, const char*>>{{"name", "name"},
                                                                    {"kind", "kind"},
                                                                    {"dateModified", "modified"},
                                                                    {"dateAdded", "modified"},
                                                                    {"dateCreated", "modified"},
                                                                    {"dateLastOpened", "modified"},
                                                                    {"size", "size"},
                                                                    {"none", "none"},
                                                                    {"grid", "none"},
                                                                    {"label", "-"},
                                                                    {"Name", "-"},
                                                                    {"", "-"}})
      QTest::newRow(f) << f << k;
  }
  void sortKeys() {
    QFETCH(QString, finder);
    QFETCH(QString, key);
    const auto k = DsStore::sortKeyFor(finder);
    QCOMPARE(k ? rawValue(*k) : QStringLiteral("-"), key);
  }
};

QTEST_GUILESS_MAIN(DsStoreTest)

#include "DsStoreTest.moc"
