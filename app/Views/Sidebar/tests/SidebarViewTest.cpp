// The sidebar and the main window's content against the real engine: connections listed as
// rows, a connection dropped onto a group row stays in that group after the application starts
// again, the detail follows the selection, and the sheets the menus open change the store.
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "App/AppState.h"
#include "Browser/Area.h"
#include "Browser/BrowserState.h"
#include "Models/SidebarModel.h"
#include "Platform/Preferences.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Shell/RootView.h"
#include "Views/Sidebar/LookSheets.h"
#include "Views/Sidebar/SidebarView.h"
#include "Models/RecordModel.h"
#include "testsupport/TestState.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// Saves a connection through the engine's command line (a client of its own), as another run of
// the application would have.
QString saveConnection(const QString& name) {
  QProcess p;
  p.start(QStringLiteral(VANTRELFS_ENGINE_BIN),
          {QStringLiteral("--json"), QStringLiteral("call"), QStringLiteral("connections.save"),
           QString::fromStdString(Json{{"name", name.toStdString()},
                                       {"preset", "webdav"},
                                       {"values", {{"url", "http://127.0.0.1:9/"}}}}
                                      .dump())});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return QString::fromStdString(
      Json::parse(p.readAllStandardOutput().toStdString()).value("id", std::string()));
}

bool noSibling(SiblingApps::App) { return false; }

bool listed(const SidebarView& view, const QString& key) { return view.rowOf(key) >= 0; }

// Sends a drag of `text` over `pos` of the list and drops it there, as a pointer would.
void dragAndDrop(SidebarList* list, const QString& text, const QPoint& pos) {
  QMimeData mime;
  mime.setText(text);
  QDragEnterEvent enter(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &enter);
  QDragMoveEvent move(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &move);
  QDropEvent drop(QPointF(pos), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &drop);
}

// The texts of a menu as shown on screen (an "&" of a name shows as written).
QStringList shownTexts(const QMenu* menu) {
  QStringList out;
  for (QAction* a : menu->actions())
    out << (a->isSeparator() ? QStringLiteral("-") : a->iconText());
  return out;
}

QAction* shownAction(const QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (!a->isSeparator() && a->iconText() == text) return a;
  return nullptr;
}

// Right-clicks `row` of the list as a pointer does (the button, and the context menu event the
// platform sends with it) and hands the menu that opens to `use`, which triggers an item or
// leaves it; the menu is closed afterwards.
void onContextMenu(SidebarList* list, int row, const std::function<void(QMenu*)>& use) {
  bool used = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || used) return;
    used = true;
    poll.stop();
    use(menu);
    if (QApplication::activePopupWidget() == menu) menu->close();
  });
  poll.start();
  QWidget* viewport = list->viewport();
  const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
  QTest::mousePress(viewport, Qt::RightButton, {}, at);
  if (!used) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
  }
  QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
  QTRY_VERIFY(used);
}

// An area the sidebar knows only from the list it is handed: a sidebar item for saved
// connections, whose runs it notes as "<command> <connection> <argument>".
class TidyArea : public Area {
 public:
  explicit TidyArea(QStringList& runs) : m_runs(runs) {}
  QString id() const override { return QStringLiteral("tidy"); }
  QList<AreaCommand> commands() const override {
    AreaCommand sweep;
    sweep.id = QStringLiteral("sweep");
    sweep.title = QStringLiteral("Tidy");
    sweep.sidebarTitle = QStringLiteral("Tidy Up\u2026");
    return {sweep};
  }
  bool appliesTo(const ConnectionItem& connection,
                 const std::optional<ShownFolder>&) const override {
    return connection.source == QLatin1String("vantrelfs");
  }
  void run(const QString& command, BrowserView& view, const QString& argument) const override {
    m_runs << QStringList{command, view.state().connectionId(), argument}.join(QLatin1Char(' '));
  }

 private:
  QStringList& m_runs;
};

}  // namespace

class SidebarViewTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }
  void init() { Preferences::open()->remove(QString::fromLatin1(Preferences::kSidebar)); }

  void droppedIntoAGroupSurvivesARestart() {
    test::RealEngine engine;
    const QString shop = saveConnection(QStringLiteral("Shop"));
    const QString blog = saveConnection(QStringLiteral("Blog"));
    QVERIFY(!shop.isEmpty() && !blog.isEmpty());
    {
      test::TestState t;
      SidebarView view(t.state->sidebar(), t.state->connections(), t.state->connectionsService(),
                       t.state->transfers(), t.state->session(), noSibling);
      view.resize(260, 700);
      view.show();
      QVERIFY(QTest::qWaitForWindowExposed(&view));
      QTRY_VERIFY_WITH_TIMEOUT(
          listed(view, "c:" + shop) && listed(view, "c:" + blog) && listed(view, "c:rclone:disk"),
          60000);
      QVERIFY(listed(view, QStringLiteral("c:local")));
      t.state->sidebar().createGroup(QStringLiteral("Clients"));
      const int groupRow = view.rowOf(QStringLiteral("g:Clients"));
      QVERIFY(groupRow >= 0);
      SidebarList* list = view.list();
      const QPoint centre = list->visualRect(view.model().index(groupRow, 0)).center();
      // Text of another form changes nothing; a remote of rclone.conf can't join a group.
      dragAndDrop(list, QStringLiteral("hello"), centre);
      dragAndDrop(list, QStringLiteral("conn:rclone:disk"), centre);
      QVERIFY(t.state->sidebar().groupOf().isEmpty());
      dragAndDrop(list, QStringLiteral("conn:") + shop, centre);
      QCOMPARE(t.state->sidebar().groupOf().value(shop), QStringLiteral("Clients"));
      QCOMPARE(view.model().at(view.rowOf("c:" + shop)).inset, 36);
    }
    // The application starts again: the same engine data, the saved sidebar.
    test::TestState t;
    SidebarView view(t.state->sidebar(), t.state->connections(), t.state->connectionsService(),
                     t.state->transfers(), t.state->session(), noSibling);
    QTRY_VERIFY_WITH_TIMEOUT(listed(view, "c:" + shop), 60000);
    const SidebarRow row = view.model().at(view.rowOf("c:" + shop));
    QCOMPARE(row.parent, std::optional<QString>(QStringLiteral("Clients")));
    QCOMPARE(row.depth, 1);
    QCOMPARE(view.model().at(view.rowOf("c:" + blog)).parent, std::optional<QString>());
  }

  void keyboardKeepsTheSelectionOffHeaders() {
    test::RealEngine engine;
    const QString shop = saveConnection(QStringLiteral("Shop"));
    test::TestState t;
    SidebarView view(t.state->sidebar(), t.state->connections(), t.state->connectionsService(),
                     t.state->transfers(), t.state->session(), noSibling);
    view.resize(260, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY_WITH_TIMEOUT(listed(view, "c:" + shop) && listed(view, QStringLiteral("c:local")),
                             60000);
    t.state->sidebar().createGroup(QStringLiteral("Work"));
    t.state->sidebar().move(shop, QStringLiteral("Work"));
    t.state->session().setSelection(SidebarItem::connection(QStringLiteral("local")));
    SidebarList* list = view.list();
    list->setFocus();
    QTRY_COMPARE(list->currentIndex().data(RecordModel::IdentityRole).toString(),
                 QStringLiteral("c:local"));
    // Down onto the Connections header: the selection (and the detail) stays with local.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex().data(RecordModel::IdentityRole).toString(),
             QStringLiteral("s:connections"));
    QVERIFY(t.state->session().selection()->isConnection(QStringLiteral("local")));
    QVERIFY(list->selectionModel()->isSelected(
        view.model().index(view.rowOf(QStringLiteral("c:local")), 0)));
    // Down onto the group, Left collapses it and hides its connection, Right brings it back.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex().data(RecordModel::IdentityRole).toString(),
             QStringLiteral("g:Work"));
    QTest::keyClick(list, Qt::Key_Left);
    QVERIFY(!t.state->sidebar().isExpanded(QStringLiteral("g:Work")));
    QVERIFY(!listed(view, "c:" + shop));
    QTest::keyClick(list, Qt::Key_Right);
    QVERIFY(listed(view, "c:" + shop));
    // Down onto the connection selects it.
    QTest::keyClick(list, Qt::Key_Down);
    QTRY_VERIFY(t.state->session().selection()->isConnection(shop));
  }

  void detailFollowsTheSelection() {
    test::RealEngine engine;
    const QString shop = saveConnection(QStringLiteral("Shop"));
    test::TestState t;
    test::ShellParts shell(*t.state);
    RootView root(*t.state, shell.thumbnails, shell.diskScans);
    root.resize(1000, 600);
    root.show();
    QTRY_VERIFY_WITH_TIMEOUT(t.state->connections().connection(shop).has_value(), 60000);
    t.state->session().setSelection(std::nullopt);
    QCOMPARE(root.detail(), root.placeholder());
    t.state->session().setSelection(SidebarItem::connection(QStringLiteral("nobody")));
    QCOMPARE(root.detail(), root.placeholder());
    t.state->session().setSelection(SidebarItem::connection(shop));
    QPointer<BrowserView> first = root.browser();
    QVERIFY(first && root.detail() == first);
    t.state->session().setSelection(SidebarItem::connection(QStringLiteral("local")));
    QVERIFY(root.browser() && root.browser() != first);
    // A new listing with the same id keeps the browser: compared once the reply has arrived.
    QPointer<BrowserView> local = root.browser();
    bool refreshed = false;
    t.state->connectionsService().refresh([&refreshed] { refreshed = true; });
    QVERIFY(!refreshed);
    QTRY_VERIFY_WITH_TIMEOUT(refreshed, 60000);
    QVERIFY(!t.state->connections().records().isEmpty());
    QCOMPARE(root.browser(), local.data());
    t.state->session().setSelection(SidebarItem::transfers());
    QCOMPARE(root.detail()->metaObject()->className(), "vfsapp::TransfersView");
    // The sidebar's selection is the application's.
    QTRY_VERIFY(root.sidebar()->list()->selectionModel()->hasSelection());
    QCOMPARE(root.sidebar()->list()->currentIndex().data(RecordModel::IdentityRole).toString(),
             QStringLiteral("a:transfers"));
    // The New Connection button opens the editor sheet, once.
    root.sidebar()->newConnectionButton()->click();
    QVERIFY(root.editing() && root.editor());
    QCOMPARE(root.editing()->id(), QStringLiteral("new"));
    root.editor()->reject();
    QTRY_VERIFY(!root.editing());
  }

  // The connection menu as a user opens it with a right click: "&" in texts shows as written,
  // the right click leaves the selection alone, "Move to Group ▸ R&D" moves the connection, the
  // destructive item carries the red trash glyph, and Return in the delete confirmation cancels.
  void connectionMenuAsARightClickOpensIt() {
    test::RealEngine engine;
    const QString shop = saveConnection(QStringLiteral("Shop"));
    test::TestState t;
    SidebarView view(t.state->sidebar(), t.state->connections(), t.state->connectionsService(),
                     t.state->transfers(), t.state->session(), noSibling);
    view.resize(260, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY_WITH_TIMEOUT(listed(view, "c:" + shop), 60000);
    t.state->sidebar().createGroup(QStringLiteral("R&D"));
    t.state->sidebar().createGroup(QStringLiteral("Work"));
    t.state->session().setSelection(SidebarItem::connection(QStringLiteral("local")));
    auto* list = view.list();

    onContextMenu(list, view.rowOf("c:" + shop), [&](QMenu* menu) {
      const QStringList texts = shownTexts(menu);
      QVERIFY2(texts.contains(QStringLiteral("Change Icon & Color…")),
               qPrintable(texts.join(" | ")));
      QAction* del = shownAction(menu, QStringLiteral("Delete…"));
      QVERIFY(del && !del->icon().isNull());
      QAction* move = shownAction(menu, QStringLiteral("Move to Group"));
      QVERIFY(move && move->menu());
      QCOMPARE(shownTexts(move->menu()), (QStringList{"R&D", "Work"}));
      shownAction(move->menu(), QStringLiteral("R&D"))->trigger();
    });
    QCOMPARE(t.state->sidebar().groupOf().value(shop), QStringLiteral("R&D"));
    QVERIFY(t.state->session().selection()->isConnection(QStringLiteral("local")));

    // Delete…: Return in the confirmation keeps the connection.
    QTRY_VERIFY(listed(view, "c:" + shop));
    onContextMenu(list, view.rowOf("c:" + shop),
                  [&](QMenu* menu) { shownAction(menu, QStringLiteral("Delete…"))->trigger(); });
    QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(view.openSheet());
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->defaultButton(), box->button(QMessageBox::Cancel));
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_VERIFY(!box || !box->isVisible());
    QVERIFY(t.state->session().selection()->isConnection(QStringLiteral("local")));
    bool refreshed = false;
    t.state->connectionsService().refresh([&refreshed] { refreshed = true; });
    QTRY_VERIFY_WITH_TIMEOUT(refreshed, 60000);
    QVERIFY(t.state->connections().connection(shop).has_value());
  }

  // An area's item of a connection's menu shows where the area applies; choosing it selects the
  // connection, whose browser hands the command to that area. An entry of an area the sidebar
  // wasn't handed asks nothing.
  void anAreasItemRunsInTheConnectionsBrowser() {
    test::RealEngine engine;
    const QString shop = saveConnection(QStringLiteral("Shop"));
    test::TestState t;
    QStringList runs;
    BrowserAreas areas;
    areas.add(std::make_shared<const TidyArea>(runs));
    test::ShellParts shell(*t.state);
    RootView root(*t.state, shell.thumbnails, shell.diskScans, areas);
    root.resize(1000, 600);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    SidebarView& view = *root.sidebar();
    QTRY_VERIFY_WITH_TIMEOUT(listed(view, "c:" + shop) && listed(view, QStringLiteral("c:local")),
                             60000);
    t.state->session().setSelection(SidebarItem::connection(QStringLiteral("local")));

    MenuEntry unknown = MenuEntry::action(QStringLiteral("Tidy Up…"), MenuEntry::Act::RunArea,
                                          QStringLiteral("garden"));
    unknown.command = QStringLiteral("sweep");
    unknown.subject = shop;
    view.perform(unknown);
    QVERIFY(!t.state->session().browserRequest());
    QVERIFY(t.state->session().selection()->isConnection(QStringLiteral("local")));

    bool offeredOnLocal = true;
    onContextMenu(view.list(), view.rowOf(QStringLiteral("c:local")), [&](QMenu* menu) {
      offeredOnLocal = shownAction(menu, QStringLiteral("Tidy Up…")) != nullptr;
    });
    QVERIFY(!offeredOnLocal);
    onContextMenu(view.list(), view.rowOf("c:" + shop), [&](QMenu* menu) {
      if (QAction* tidy = shownAction(menu, QStringLiteral("Tidy Up…"))) tidy->trigger();
    });
    QTRY_COMPARE_WITH_TIMEOUT(runs, QStringList{QStringLiteral("sweep ") + shop + QLatin1Char(' ')},
                              60000);
    QVERIFY(t.state->session().selection()->isConnection(shop));
    QVERIFY(root.browser() && root.detail() == root.browser());
    QCOMPARE(root.browser()->state().connectionId(), shop);
    QVERIFY(!t.state->session().browserRequest());
  }

  void sheetsChangeTheStore() {
    test::RealEngine engine;
    const QString shop = saveConnection(QStringLiteral("Shop"));
    test::TestState t;
    SidebarView view(t.state->sidebar(), t.state->connections(), t.state->connectionsService(),
                     t.state->transfers(), t.state->session(), noSibling);
    QTRY_VERIFY_WITH_TIMEOUT(listed(view, "c:" + shop), 60000);
    t.state->sidebar().createGroup(QStringLiteral("Clients"));

    // Change Icon & Color… on the connection: group, colour, save.
    MenuEntry look =
        MenuEntry::action(QStringLiteral("Change Icon & Color…"), MenuEntry::Act::ChangeLook);
    look.subject = shop;
    view.perform(look);
    auto* sheet = qobject_cast<ConnectionLookSheet*>(view.openSheet());
    QVERIFY(sheet);
    sheet->groupPicker()->setCurrentIndex(
        sheet->groupPicker()->findData(QStringLiteral("Clients")));
    sheet->colorPicker()->swatches().first()->click();  // orange
    sheet->iconPicker()->cells().at(1)->click();
    sheet->saveButton()->click();
    QCOMPARE(t.state->sidebar().groupOf().value(shop), QStringLiteral("Clients"));
    QCOMPARE(t.state->sidebar().looks().value(shop).color,
             std::optional<QString>(QStringLiteral("orange")));
    QVERIFY(t.state->sidebar().looks().value(shop).icon.has_value());

    // New Group Inside… makes a subgroup; a taken name can't be confirmed.
    view.perform(MenuEntry::action(QStringLiteral("New Group Inside…"),
                                   MenuEntry::Act::NewGroupInside, QStringLiteral("Clients")));
    auto* group = qobject_cast<GroupSheet*>(view.openSheet());
    QVERIFY(group);
    QCOMPARE(group->parentPicker()->currentData().toString(), QStringLiteral("Clients"));
    group->nameField()->setText(QStringLiteral(" Clients "));
    QVERIFY(!group->confirmButton()->isEnabled());
    group->nameField()->setText(QStringLiteral("EU"));
    QVERIFY(group->confirmButton()->isEnabled());
    group->confirmButton()->click();
    QCOMPARE(t.state->sidebar().groupParents().value(QStringLiteral("EU")),
             QStringLiteral("Clients"));
    QVERIFY(listed(view, QStringLiteral("g:EU")));
  }
};

QTEST_MAIN(SidebarViewTest)
#include "SidebarViewTest.moc"
