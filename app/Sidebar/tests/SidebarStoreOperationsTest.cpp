// The sidebar store's arrangement rules: order, drops, groups, looks, cycles, pruning, saving.
#include <QTest>

#include "Platform/Preferences.h"
#include "Stores/SidebarStore.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// Drives the sidebar store through its public calls and reads the resulting tree back as short
// keys, "c:" for a connection and "g:" for a group. The saved preferences are cleared before each
// test, so a store starts empty unless the test writes a document first. The store doesn't own the
// connections: they are passed to the calls that need them, and those without a stored place still
// show at the top level. The last test checks that the state reaches the preferences and loads
// again.
ConnectionItem saved(const QString& id, const QString& name = {}) {
  ConnectionItem c;
  c.id = id;
  c.name = name.isEmpty() ? id : name;
  c.source = QStringLiteral("vantrelfs");
  c.supported = true;
  return c;
}

QStringList ids(const QList<SidebarStore::Item>& items) {
  QStringList out;
  for (const auto& i : items) out << i.id();
  return out;
}

const QList<ConnectionItem> kABCD = {saved("a"), saved("b"), saved("c"), saved("d")};

void reset() { Preferences::open()->remove(QString::fromLatin1(Preferences::kSidebar)); }

}  // namespace

class SidebarStoreOperationsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }
  // Qt Test calls this before each test and each data row, so no arrangement carries over.
  void init() { reset(); }

  void reorderWithinAParent_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<qint64>("at");
    QTest::addColumn<QStringList>("expected");
    // The index refers to the list before the dragged rows are taken out. In a, b, c, d position 3
    // is in front of d, so a lands between c and d, not at the end.
    QTest::newRow("a to 3") << QStringList{"conn:a"} << qint64(3)
                            << QStringList{"c:b", "c:c", "c:a", "c:d"};
    QTest::newRow("a to the end") << QStringList{"conn:a"} << SidebarStore::kEnd
                                  << QStringList{"c:b", "c:c", "c:d", "c:a"};
    // An index below zero counts as zero.
    QTest::newRow("a to a negative index")
        << QStringList{"conn:a"} << qint64(-5) << QStringList{"c:a", "c:b", "c:c", "c:d"};
    // Position 2 is in front of c. Both rows leave their old places and go in there as d, a, the
    // order of the texts and not that of the list.
    QTest::newRow("d and a keep their dragged order")
        << QStringList{"conn:d", "conn:a"} << qint64(2) << QStringList{"c:b", "c:d", "c:a", "c:c"};
    // Three ways to be skipped: no known prefix, a connection that isn't in the list, and a group
    // that doesn't exist.
    QTest::newRow("other texts are ignored")
        << QStringList{"hello", "conn:zz", "group:nope"} << qint64(0)
        << QStringList{"c:a", "c:b", "c:c", "c:d"};
  }
  void reorderWithinAParent() {
    QFETCH(QStringList, texts);
    QFETCH(qint64, at);
    QFETCH(QStringList, expected);
    SidebarStore s;
    s.drop(texts, std::nullopt, at, kABCD);
    QCOMPARE(ids(s.children(std::nullopt, kABCD)), expected);
  }

  void groupsNestAndDissolveInPlace() {
    SidebarStore s;
    // Names are trimmed, so this makes "A" and the next call finds it taken.
    s.createGroup(QStringLiteral("  A \n"));
    s.createGroup(QStringLiteral("A"));  // exists: nothing
    s.createGroup(QStringLiteral("B"), QStringLiteral("A"));
    s.createGroup(QStringLiteral("C"), QStringLiteral("B"));
    // An unknown parent doesn't stop the group from being created; it goes to the top level.
    s.createGroup(QStringLiteral("Top"), QStringLiteral("nowhere"));
    QCOMPARE(s.groups(), (QStringList{"A", "B", "C", "Top"}));
    QCOMPARE(s.groupPath(QStringLiteral("C")), QStringLiteral("A \u203A B \u203A C"));
    QCOMPARE(s.groupsInTreeOrder(kABCD), (QStringList{"A", "B", "C", "Top"}));

    // C is already in B, so dropping at the end gives C, a, b. That order shows again when B is
    // dissolved.
    s.drop({QStringLiteral("conn:a"), QStringLiteral("conn:b")}, QStringLiteral("B"),
           SidebarStore::kEnd, kABCD);
    s.drop({QStringLiteral("conn:c")}, QStringLiteral("A"), 0, kABCD);
    // A look and a collapsed state for B, so that deleting it has both to clean up.
    s.setGroupLook(QStringLiteral("B"), {QStringLiteral("folder"), QStringLiteral("red")});
    s.setExpanded(QStringLiteral("g:B"), false);
    // Counts through subgroups: c in A itself, a and b in B.
    QCOMPARE(s.connections(QStringLiteral("A"), kABCD).size(), 3);
    QCOMPARE(ids(s.children(QStringLiteral("A"), kABCD)), (QStringList{"c:c", "g:B"}));

    s.deleteGroup(QStringLiteral("B"), kABCD);
    // B's rows (C first, then a and b dropped at its end) take B's place in A.
    QCOMPARE(ids(s.children(QStringLiteral("A"), kABCD)),
             (QStringList{"c:c", "g:C", "c:a", "c:b"}));
    QCOMPARE(s.groupParents().value(QStringLiteral("C")), QStringLiteral("A"));
    QVERIFY(!s.groupLooks().contains(QStringLiteral("B")));
    QVERIFY(!s.collapsed().contains(QStringLiteral("g:B")));
    QVERIFY(!s.groups().contains(QStringLiteral("B")));

    // A top-level group dissolves into the top level at its own place.
    s.deleteGroup(QStringLiteral("A"), kABCD);
    QCOMPARE(ids(s.children(std::nullopt, kABCD)),
             (QStringList{"c:d", "c:c", "g:C", "c:a", "c:b", "g:Top"}));
  }

  void renameKeepsPlaceLookAndCollapsedState() {
    SidebarStore s;
    s.createGroup(QStringLiteral("A"));
    s.createGroup(QStringLiteral("B"), QStringLiteral("A"));
    s.createGroup(QStringLiteral("Sub"), QStringLiteral("B"));
    // B stays where it is; the drop is there to give A a child order containing "g:B", which the
    // rename must rewrite.
    s.drop({QStringLiteral("group:B")}, QStringLiteral("A"), 0, kABCD);
    s.setGroupLook(QStringLiteral("B"), {std::nullopt, QStringLiteral("teal")});
    s.setExpanded(QStringLiteral("g:B"), false);
    // The name serves as the key in several places, and each has to follow: B's own parent entry,
    // Sub's parent, A's child order, the look and the collapsed state. The new name is trimmed as
    // well.
    s.renameGroup(QStringLiteral("B"), QStringLiteral(" Renamed "));
    QCOMPARE(s.groupParents().value(QStringLiteral("Renamed")), QStringLiteral("A"));
    QCOMPARE(s.groupParents().value(QStringLiteral("Sub")), QStringLiteral("Renamed"));
    QCOMPARE(s.childOrder().value(QStringLiteral("A")), (QStringList{"g:Renamed"}));
    QCOMPARE(s.groupLooks().value(QStringLiteral("Renamed")).color,
             std::optional<QString>(QStringLiteral("teal")));
    QVERIFY(s.collapsed().contains(QStringLiteral("g:Renamed")));
  }

  void cyclesNeverLoop() {
    // Written straight to the preferences, since a drop refuses to make such a cycle. A and B are
    // each other's parent, and the store has to load that without hanging.
    Preferences::setData(
        Preferences::kSidebar,
        R"({"groupOf":{"a":"A"},"emptyGroups":[],"childOrder":{},"groupParents":{"A":"B","B":"A"},)"
        R"("groupLooks":{"B":{"color":"red"}},"looks":{},"collapsed":[],"showLocal":true,)"
        R"("showVantrel":true,"showDodezazAV":true})");
    SidebarStore s;
    // Walking up from A meets B, then A again, and stops there. The colour lookup takes the same
    // way and finds B's red, as A has no look.
    QCOMPARE(s.groupPath(QStringLiteral("A")), QStringLiteral("B \u203A A"));
    QCOMPARE(s.inheritedColor(QStringLiteral("A")), std::optional<QString>(QStringLiteral("red")));
    // Neither group can be reached from the top level, so a walk down lists none, and connection a
    // is out of sight with its group A. Counting from B still finds it.
    QCOMPARE(s.groupsInTreeOrder(kABCD), QStringList());
    QCOMPARE(ids(s.children(std::nullopt, kABCD)), (QStringList{"c:b", "c:c", "c:d"}));
    QCOMPARE(s.connections(QStringLiteral("B"), kABCD).size(), 1);
    // A group dropped into its own descendant stays where it is (but the store still saves).
    s.drop({QStringLiteral("group:A")}, QStringLiteral("B"), 0, kABCD);
    QCOMPARE(s.groupParents().value(QStringLiteral("A")), QStringLiteral("B"));
  }

  void pruneAndEmptiedGroups() {
    SidebarStore s;
    // Moving into a group that doesn't exist creates it.
    s.move(QStringLiteral("a"), QStringLiteral("Work"));
    s.move(QStringLiteral("rclone:r"), QStringLiteral("Work"));
    s.setLook(QStringLiteral("rclone:r"), {QStringLiteral("cloud"), std::nullopt});
    s.setLook(QStringLiteral("gone"), {std::nullopt, QStringLiteral("red")});
    // The list holds the ids that still exist. The remote is in it and keeps its look, but its
    // group entry goes all the same; "gone" isn't in it and loses its look.
    s.prune({QStringLiteral("a"), QStringLiteral("rclone:r")});
    QVERIFY(!s.groupOf().contains(QStringLiteral("rclone:r")));
    QVERIFY(s.looks().contains(QStringLiteral("rclone:r")));
    QVERIFY(!s.looks().contains(QStringLiteral("gone")));
    // The group loses its last connection and stays.
    s.move(QStringLiteral("a"), std::nullopt);
    QVERIFY(s.groups().contains(QStringLiteral("Work")));
    QCOMPARE(ids(s.children(std::nullopt, kABCD)).last(), QStringLiteral("g:Work"));
  }

  void sortColorsAndLooks() {
    const QList<ConnectionItem> named = {saved("x", "item10"), saved("y", "Item9"),
                                         saved("z", "alpha")};
    SidebarStore s;
    s.createGroup(QStringLiteral("beta"));
    s.sortChildren(std::nullopt, named);
    // Groups and connections are sorted together, ignoring case and comparing digits as numbers:
    // alpha, beta, Item9, item10. Plain text order would put item10 before Item9.
    QCOMPARE(ids(s.children(std::nullopt, named)), (QStringList{"c:z", "g:beta", "c:y", "c:x"}));

    s.createGroup(QStringLiteral("In"), QStringLiteral("beta"));
    s.move(QStringLiteral("x"), QStringLiteral("In"));
    s.setGroupLook(QStringLiteral("beta"), {std::nullopt, QStringLiteral("orange")});
    s.setGroupLook(QStringLiteral("In"), {QStringLiteral("cloud"), QStringLiteral("blue")});
    s.setLook(QStringLiteral("x"), {QStringLiteral("globe"), QStringLiteral("green")});
    // A group's own colour wins over that of its parent.
    QCOMPARE(s.inheritedColor(QStringLiteral("In")),
             std::optional<QString>(QStringLiteral("blue")));
    // Clears the colours below beta, not its own: In falls back to beta's orange, and x, two
    // levels down, loses its green but keeps its icon.
    s.clearColors(QStringLiteral("beta"));
    QCOMPARE(s.inheritedColor(QStringLiteral("In")),
             std::optional<QString>(QStringLiteral("orange")));
    QCOMPARE(s.looks().value(QStringLiteral("x")).icon,
             std::optional<QString>(QStringLiteral("globe")));
    QVERIFY(!s.looks().value(QStringLiteral("x")).color);
    // A look with neither icon nor colour is removed, not stored as an empty entry.
    s.setLook(QStringLiteral("x"), {});
    QVERIFY(!s.looks().contains(QStringLiteral("x")));
  }

  void savedDocumentSurvivesARestart() {
    {
      // The inner block ends this store's life before the document is read, as quitting would.
      SidebarStore s;
      s.setExpanded(QStringLiteral("s:rclone"), false);
      s.setExpanded(QStringLiteral("g:Work"), false);
      s.setLook(QStringLiteral("a"), {std::nullopt, QStringLiteral("red")});
    }
    const QByteArray doc = *Preferences::data(Preferences::kSidebar);
    // An unset icon is left out of the document, not written as null or empty text.
    QVERIFY2(doc.contains(R"("looks":{"a":{"color":"red"}})"), doc.constData());
    // The keys are written sorted, not in the order they were collapsed. Both checks match exact
    // bytes, so they also hold the format to one without spaces.
    QVERIFY2(doc.contains(R"("collapsed":["g:Work","s:rclone"])"), doc.constData());
    SidebarStore again;
    QVERIFY(!again.isExpanded(QStringLiteral("s:rclone")));
    QVERIFY(!again.looks().value(QStringLiteral("a")).icon);
  }
};

QTEST_GUILESS_MAIN(SidebarStoreOperationsTest)
#include "SidebarStoreOperationsTest.moc"
