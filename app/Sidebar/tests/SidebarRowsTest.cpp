// The sidebar's rows, menus and drop mapping on one fixture: this computer, four saved
// connections in two nested groups, two rclone.conf remotes (one used by the other) and a
// sibling application without services.
#include <QTest>

#include "Platform/Preferences.h"
#include "Sidebar/LookSheetRules.h"
#include "Sidebar/SidebarMenus.h"
#include "Admin/StorageAdminAreaRule.h"
#include "Garage/GarageAreaRule.h"
#include "Sidebar/SidebarRows.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// Builds one fixed sidebar arrangement and checks what the row builder, the drop mapping, the
// menus and the look sheet rules make of it. A fixture clears the saved preferences, creates a
// store, fills it through the store's own calls and hands the store and the connections out as row
// inputs or as a menu context. Rows and menus are flattened to strings and compared with literal
// lists, so a change of order, inset, count or colour shows as a text difference. Both hand-outs
// point at the fixture's store, so the fixture must outlive them.
ConnectionItem item(const char* id, const char* name, const char* source,
                    const char* backend = "sftp") {
  ConnectionItem c;
  c.id = QString::fromUtf8(id);
  c.name = QString::fromUtf8(name);
  c.source = QString::fromUtf8(source);
  c.backend = QString::fromUtf8(backend);
  c.supported = true;
  return c;
}

// The order matters: later tests take Shop as index 1 and base as index 5. Home is the one saved
// connection the fixture puts in no group, which gives the top level of the tree a connection
// beside the group Clients.
QList<ConnectionItem> fixture() {
  ConnectionItem local = item("local", "This Computer", "local", "local");
  ConnectionItem shop = item("c1", "Shop", "vantrelfs", "s3");
  ConnectionItem blog = item("c2", "Blog", "vantrelfs");
  ConnectionItem eu = item("c3", "Frankfurt", "vantrelfs");
  ConnectionItem home = item("c4", "Home", "vantrelfs");
  ConnectionItem base = item("rclone:base", "base", "rclone");
  base.editable = true;
  // Holds the remote's name, not its id "rclone:crypt", because the delete message prints it as it
  // stands. One entry makes the delete action count two remotes: base and the one using it.
  base.usedBy = QStringList{QStringLiteral("crypt")};
  ConnectionItem crypt = item("rclone:crypt", "crypt", "rclone", "crypt");
  // item() marks what it makes as supported, so this has to be switched back here. The crypt row
  // is then secondary, has no drag text and explains itself in its tooltip.
  crypt.supported = false;
  return {local, shop, blog, eu, home, base, crypt};
}

struct Fixture {
  Fixture() {
    // The preferences outlast a test, so they are cleared before the store is created; otherwise
    // groups and hidden rows saved by an earlier test would load into this one.
    Preferences::open()->remove(QString::fromLatin1(Preferences::kSidebar));
    store = std::make_unique<SidebarStore>();
    store->createGroup(QStringLiteral("Clients"));
    // Clients must exist by now: a group created under an unknown parent goes to the top level.
    store->createGroup(QStringLiteral("EU"), QStringLiteral("Clients"));
    // Both texts land as one block in their given order at index 0, ahead of EU, so Clients holds
    // Shop, Blog, EU. The drop positions expected in dropMapping count on this.
    store->drop({QStringLiteral("conn:c1"), QStringLiteral("conn:c2")}, QStringLiteral("Clients"),
                0, connections);
    store->drop({QStringLiteral("conn:c3")}, QStringLiteral("EU"), 0, connections);
    // Only the colour is set. EU and the connections below get no look of their own, so the orange
    // in their rows is inherited.
    store->setGroupLook(QStringLiteral("Clients"), {std::nullopt, QStringLiteral("orange")});
  }
  SidebarInputs inputs() const {
    SidebarInputs in;
    in.connections = connections;
    in.store = store.get();
    in.vantrelInstalled = true;
    in.vantrelIcon = QStringLiteral("io.vantrel.Vantrel");
    in.activeTransfers = 2;
    return in;
  }
  MenuContext menus() const {
    MenuContext m;
    m.store = store.get();
    m.connections = connections;
    m.vantrelInstalled = true;
    // The S3 connection's "Buckets & Keys…" entry depends on the storage administration rule added
    // after this one; unservedAdminHidden builds a context without it.
    m.areas.add<GarageAreaRule>();
    m.areas.add<StorageAdminAreaRule>();
    return m;
  }
  // Declared with an initializer so that it is filled before the constructor's body runs, where
  // the drops already need it.
  QList<ConnectionItem> connections = fixture();
  std::unique_ptr<SidebarStore> store;
};

// One row becomes "key@inset title", followed by the trailing text in brackets and the colour when
// there are any: "g:Clients@0 Clients [3] orange". An empty trailing text leaves no brackets, so a
// missing count can be told from a count of zero.
QStringList describe(const QList<SidebarRow>& rows) {
  QStringList out;
  for (const SidebarRow& r : rows) {
    QString line = QStringLiteral("%1@%2 %3").arg(r.key).arg(r.inset).arg(r.title);
    if (!r.trailing.isEmpty()) line += QStringLiteral(" [") + r.trailing + QLatin1Char(']');
    if (r.color) line += QStringLiteral(" ") + *r.color;
    out << line;
  }
  return out;
}

}  // namespace

// Qt Test runs the private slots in order and calls a slot once for each row of the matching _data
// slot. Tests that change the store build their own, so they don't depend on that order.
class SidebarRowsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  void rowsOfTheFixture() {
    Fixture f;
    // Groups are inset by 18 for each level and connections inside a group by 18 more: EU at level
    // 1 gets 18, Shop in Clients 36, Frankfurt in EU 54. The 3 after Clients counts connections at
    // any depth (Shop, Blog, Frankfurt) and leaves out the group EU.
    const QStringList expected = {
        "s:thismac@0 This Computer",
        "c:local@0 This Computer",
        "app:vantrel@0 Vantrel [0 services]",
        "s:connections@0 Connections",
        "c:c4@0 Home",
        "g:Clients@0 Clients [3] orange",
        "c:c1@36 Shop orange",
        "c:c2@36 Blog orange",
        "g:EU@18 EU [1] orange",
        "c:c3@54 Frankfurt orange",
        "s:rclone@0 rclone.conf",
        "c:rclone:base@0 base",
        "c:rclone:crypt@0 crypt",
        "s:activity@0 Activity",
        "a:jobs@0 Sync Jobs",
        "a:transfers@0 Transfers [2]",
    };
    const QList<SidebarRow> rows = SidebarRows::build(f.inputs());
    QCOMPARE(describe(rows), expected);
    // Index 12 is counted from the list above, as are 2, 6 and 8 below; a row added to the fixture
    // shifts them.
    const SidebarRow& crypt = rows[12];
    QCOMPARE(crypt.key, QStringLiteral("c:rclone:crypt"));
    QVERIFY(crypt.secondary);
    QCOMPARE(crypt.tooltip, QStringLiteral("crypt isn't available in VantrelFS"));
    QVERIFY(crypt.dragText.isEmpty());
    QCOMPARE(rows[6].dragText, QStringLiteral("conn:c1"));
    QCOMPARE(rows[8].dragText, QStringLiteral("group:EU"));
    QVERIFY(!rows[2].showsChevron);  // no services: the chevron keeps its place, unseen
    QCOMPARE(rows[2].icon, QStringLiteral("io.vantrel.Vantrel"));

    // Collapsing EU keeps its count and hides its rows; hiding the local row and a missing
    // sibling application remove the whole This Computer section.
    f.store->setExpanded(QStringLiteral("g:EU"), false);
    f.store->setShowLocal(false);
    SidebarInputs in = f.inputs();
    // Set on the inputs, since the fixture reports the application as installed every time. With
    // the local row hidden as well, the section has nothing left and its header goes too.
    in.vantrelInstalled = false;
    // Zero transfers give no badge at all, so the last row reads "Transfers" and not "Transfers
    // [0]".
    in.activeTransfers = 0;
    const QStringList after = describe(SidebarRows::build(in));
    QCOMPARE(after.first(), QStringLiteral("s:connections@0 Connections"));
    QVERIFY(after.contains(QStringLiteral("g:EU@18 EU [1] orange")));
    QVERIFY(!after.contains(QStringLiteral("c:c3@54 Frankfurt orange")));
    QCOMPARE(after.last(), QStringLiteral("a:transfers@0 Transfers"));
  }

  void notesAndTheAddButton_data() {
    QTest::addColumn<QString>("conf");
    QTest::addColumn<QString>("note");
    QTest::newRow("missing") << "missing"
                             << "No rclone.conf found.";
    QTest::newRow("encrypted") << "encrypted"
                               << "rclone.conf is encrypted; VantrelFS can't read it.";
    QTest::newRow("no remotes") << "ok"
                                << "No remotes in rclone.conf.";
    // A text that is none of the known states is shown unchanged as the note.
    QTest::newRow("an error") << "permission denied"
                              << "permission denied";
  }
  void notesAndTheAddButton() {
    QFETCH(QString, conf);
    QFETCH(QString, note);
    Preferences::open()->remove(QString::fromLatin1(Preferences::kSidebar));
    SidebarStore store;
    SidebarInputs in;
    // With no saved connection the tree offers the "Add a Connection" button, and with no remote
    // the rclone.conf section shows its note, so one input covers both.
    in.connections = {item("local", "This Computer", "local", "local")};
    in.rcloneConf = conf;
    in.store = &store;
    const QStringList rows = describe(SidebarRows::build(in));
    QVERIFY(rows.contains(QStringLiteral("button:add@0 Add a Connection")));
    QVERIFY2(rows.contains(QStringLiteral("note:rclone@0 ") + note), qPrintable(rows.join('\n')));
  }

  void dropMapping_data() {
    QTest::addColumn<QString>(
        "below");                       // the row the drop lands in front of; empty: after the last
    QTest::addColumn<QString>("into");  // empty: the top level
    QTest::addColumn<qint64>("at");
    // Positions count the rows of one parent, not the rows on screen. EU is the fourth row of the
    // tree's list but comes after Shop and Blog in Clients, hence 2; Clients comes after Home at
    // the top level, hence 1.
    QTest::newRow("in front of Shop") << "c:c1"
                                      << "Clients" << qint64(0);
    QTest::newRow("in front of EU") << "g:EU"
                                    << "Clients" << qint64(2);
    QTest::newRow("in front of Home, the tree's first row") << "c:c4"
                                                            << "" << qint64(0);
    QTest::newRow("in front of Clients") << "g:Clients"
                                         << "" << qint64(1);
    // The row above is two groups deep, yet the drop goes to the end of the top level, not into
    // EU.
    QTest::newRow("after Frankfurt, the tree's last row") << "s:rclone"
                                                          << "" << SidebarStore::kEnd;
  }
  void dropMapping() {
    QFETCH(QString, below);
    QFETCH(QString, into);
    QFETCH(qint64, at);
    Fixture f;
    const QList<SidebarRow> rows = SidebarRows::build(f.inputs());
    int index = -1;
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i].key == below) index = i;
    // A drop at `index` lands in front of that row, so the index of the row below the gap is
    // passed as it is.
    const auto target = SidebarRows::dropTarget(rows, index, *f.store, f.connections);
    QVERIFY(target);
    QCOMPARE(target->into.value_or(QString()), into);
    QCOMPARE(target->at, at);
    // Outside the tree nothing lands.
    QVERIFY(!SidebarRows::dropTarget(rows, 1, *f.store, f.connections));
  }

  void dropUnderAnEmptyGroup() {
    Fixture f;
    f.store->createGroup(QStringLiteral("Empty"));
    QList<SidebarRow> rows = SidebarRows::build(f.inputs());
    int empty = -1;
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i].key == QLatin1String("g:Empty")) empty = i;
    // The gap under an open, empty group belongs to that group, as no row inside could be aimed
    // at. Once collapsed, the same gap belongs to the top level. Collapsing hides no row above it,
    // so `empty` stays valid after the rebuild.
    QCOMPARE(SidebarRows::dropTarget(rows, empty + 1, *f.store, f.connections),
             (std::optional(SidebarRows::DropTarget{QStringLiteral("Empty"), 0})));
    f.store->setExpanded(QStringLiteral("g:Empty"), false);
    rows = SidebarRows::build(f.inputs());
    QCOMPARE(SidebarRows::dropTarget(rows, empty + 1, *f.store, f.connections)->into,
             std::optional<QString>());
  }

  void menus_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("titles");
    const QString sidebar =
        QStringLiteral("New Connection…|New Group…|—|Sort Connections and Groups by Name");
    QTest::newRow("this computer")
        << "local" << (QStringLiteral("Hide This Computer|—|") + sidebar).split('|');
    // The submenu leaves out Clients, where Shop already is, and ends with "No Group"; Home, at
    // the top level, is offered both groups and no such way out. Sorting by name is offered for
    // Clients, the group around Shop.
    QTest::newRow("saved, in a group")
        << "c1"
        << (QStringList{"Edit…", "Duplicate…", "Buckets & Keys…", "Change Icon & Color…",
                        "Move to Group ▸ [Clients › EU, —, No Group]", "—", "Delete…", "—",
                        "New Connection…", "New Group…", "—", "Sort Connections and Groups by Name",
                        "Sort “Clients” by Name"});
    QTest::newRow("saved, top level")
        << "c4"
        << (QStringList{"Edit…", "Duplicate…", "Change Icon & Color…",
                        "Move to Group ▸ [Clients, Clients › EU]", "—", "Delete…", "—"} +
            sidebar.split('|'));
    QTest::newRow("remote, editable, used by another")
        << "rclone:base"
        << (QStringList{"Edit…", "Rename…", "Import into VantrelFS…", "Change Icon & Color…", "—",
                        "Delete…", "—"} +
            sidebar.split('|'));
    QTest::newRow("remote, not editable, unsupported")
        << "rclone:crypt"
        << (QStringList{"Editing rclone.conf is off (Settings)", "Change Icon & Color…", "—"} +
            sidebar.split('|'));
    // The move list is down to "Top Level": EU can't go into itself and is already in Clients.
    QTest::newRow("group") << "group:EU"
                           << (QStringList{"Collapse Group", "Edit Group…", "New Group Inside…",
                                           "Move to Group ▸ [—, Top Level]", "Delete Group…", "—",
                                           "New Connection…", "New Group…", "—",
                                           "Sort Connections and Groups by Name"});
    QTest::newRow("sibling folder")
        << "app:vantrel" << (QStringLiteral("Open Vantrel|Hide Vantrel|—|") + sidebar).split('|');
  }
  void menus() {
    QFETCH(QString, row);
    QFETCH(QStringList, titles);
    Fixture f;
    QList<MenuEntry> menu;
    if (row.startsWith(QLatin1String("group:")))
      menu = SidebarMenus::groupMenu(f.menus(), row.mid(6));
    else if (row == QLatin1String("app:vantrel"))
      menu = SidebarMenus::appFolderMenu(f.menus(), SiblingApps::App::Vantrel);
    else
      for (const ConnectionItem& c : f.connections)
        if (c.id == row) menu = SidebarMenus::connectionRowMenu(f.menus(), c);
    QCOMPARE(SidebarMenus::titles(menu), titles);
  }

  // Without the storage administration area the S3 connection's "Buckets & Keys…" doesn't show.
  void unservedAdminHidden() {
    Fixture f;
    MenuContext m = f.menus();
    // Assigning an empty set drops both rules that menus() added, after which one is put back.
    m.areas = BrowserAreas();
    m.areas.add<GarageAreaRule>();
    for (const ConnectionItem& c : f.connections)
      if (c.id == QLatin1String("c1"))
        QVERIFY(!SidebarMenus::titles(SidebarMenus::connectionMenu(m, c))
                     .contains(QStringLiteral("Buckets & Keys…")));
  }

  void showBlockAndTexts() {
    Fixture f;
    f.store->setShowVantrel(false);
    f.store->setShowLocal(false);
    f.store->setShowDodezazAV(false);  // DodezazAV has no instances: never offered
    MenuContext m = f.menus();
    m.dodezazAVInstalled = true;
    // The first four entries are the two New entries, a separator and the sort entry; what follows
    // is the block of hidden things that can be shown again.
    QCOMPARE(SidebarMenus::titles(SidebarMenus::sidebarMenu(m, std::nullopt)).mid(4),
             (QStringList{"—", "Show This Computer", "Show Vantrel"}));

    ConnectionItem base = f.connections[5];
    QCOMPARE(SidebarMenus::deleteRemoteAction(base), QStringLiteral("Delete 2 Remotes"));
    QCOMPARE(SidebarMenus::deleteRemoteMessage(base),
             QStringLiteral("crypt uses this remote and would stop working, so it is deleted with "
                            "it. Nothing on the server is touched."));
    // Changes a copy, so the fixture's base keeps its single user. Two users and base itself make
    // three remotes, and the message turns to the plural.
    base.usedBy = QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QCOMPARE(SidebarMenus::deleteRemoteAction(base), QStringLiteral("Delete 3 Remotes"));
    QVERIFY(SidebarMenus::deleteRemoteMessage(base).startsWith(
        QStringLiteral("a, b use this remote and would stop working, so they are")));
    QVERIFY(!SidebarMenus::offersImportAndRemove(base, true));
    // EU lies in Clients, so the message names Clients as the place its contents go to.
    QCOMPARE(SidebarMenus::deleteGroupMessage(*f.store, QStringLiteral("EU")),
             QStringLiteral("What's in it moves into Clients. No connections are removed."));
  }

  void groupSheetRules() {
    Fixture f;
    const GroupPrompt editClients{QStringLiteral("Clients"), std::nullopt};
    // The only other group, EU, is inside Clients, and offering it as a parent would close a
    // cycle.
    QCOMPARE(LookSheetRules::parentsOffered(*f.store, editClients, f.connections), QStringList());
    QCOMPARE(LookSheetRules::insideCount(*f.store, editClients, f.connections),
             4);  // three connections and EU
    // Names are compared after trimming. A group may keep its own name while being edited, but a
    // new group can't take an existing one, nor a name of spaces only.
    QVERIFY(LookSheetRules::canConfirm(*f.store, editClients, QStringLiteral(" Clients ")));
    QVERIFY(!LookSheetRules::canConfirm(*f.store, GroupPrompt{}, QStringLiteral(" EU ")));
    QVERIFY(!LookSheetRules::canConfirm(*f.store, GroupPrompt{}, QStringLiteral("   ")));
    f.store->setGroupLook(QStringLiteral("EU"),
                          {QStringLiteral("bundle:GarageMark"), std::nullopt});
    // The stored icon isn't one the sheet starts a group with, so it falls back to the folder.
    QCOMPARE(
        LookSheetRules::groupStart(*f.store, GroupPrompt{QStringLiteral("EU"), std::nullopt}).icon,
        QStringLiteral("folder"));
    // A connection saved with its own default icon stores no icon.
    const ConnectionItem shop = f.connections[1];
    // The empty last value takes Shop out of Clients, where the fixture had put it, so its entry
    // in groupOf() goes.
    LookSheetRules::saveConnection(*f.store, shop,
                                   {shop.symbol(), QStringLiteral("red"), QString()});
    QVERIFY(!f.store->looks().value(shop.id).icon);
    QVERIFY(!f.store->groupOf().contains(shop.id));
  }
};

// Runs without a GUI application, so no display is needed. The include after it brings in the
// meta-object code that a Q_OBJECT class defined in a source file needs.
QTEST_GUILESS_MAIN(SidebarRowsTest)
#include "SidebarRowsTest.moc"
