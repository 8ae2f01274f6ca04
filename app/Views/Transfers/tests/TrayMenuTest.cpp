// The tray menu's widget: section headers as disabled actions, the connections with their icons,
// names shown as written ("&" included),
// and what choosing an item does to AppState (the transfers screen, a connection's browser), the
// menu following the stores while it is open.
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

#include "Platform/Updater.h"
#include "Views/Shell/Commands.h"
#include "Views/Shell/TrayMenu.h"
#include "testsupport/TestState.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// The action whose text reads `text` on screen ("&" of a name shown as written).
QAction* action(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->iconText() == text) return a;
  return nullptr;
}

Transfer transfer(const QString& id, const QString& state) {
  Transfer t;
  t.id = id;
  t.label = id + QStringLiteral(".bin");
  t.kind = QStringLiteral("copy");
  t.state = state;
  return t;
}

}  // namespace

class TrayMenuTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  void itemsOpenTheirPlaces() {
    test::FakeEngine engine(Json::object());
    test::TestState ts;
    AppState& s = *ts.state;
    Updater updater(QString{});
    Commands commands(updater, s.notifications());
    ConnectionList list;
    for (const char* source : {"local", "rclone"}) {
      ConnectionItem c;
      c.source = QString::fromLatin1(source);
      c.id = c.source == QLatin1String("local") ? QStringLiteral("local")
                                                : QStringLiteral("rclone:disk");
      c.name = c.source == QLatin1String("local") ? QStringLiteral("This Computer")
                                                  : QStringLiteral("disk");
      c.backend = QStringLiteral("local");
      c.supported = true;
      list.connections << c;
    }
    s.connections().apply(list);
    s.transfers().apply(transfer("t1", "running"));
    s.transfers().apply(transfer("t2", "failed"));
    Transfer named = transfer("t3", "failed");
    named.label = QStringLiteral("Tom & Jerry.mp4");
    s.transfers().apply(named);
    TrayMenu menu(s, commands, updater);
    QVERIFY(action(&menu, QStringLiteral("\u26A0\uFE0E Tom & Jerry.mp4 failed")));
    QVERIFY(TrayMenu::needsAttention(s));

    QAction* header = action(&menu, QStringLiteral("Transfers \u00B7 1 in progress"));
    QVERIFY(header && !header->isEnabled());
    QVERIFY(!action(&menu, QStringLiteral("Sync Jobs"))->isEnabled());
    QVERIFY(!action(&menu, QStringLiteral("No sync jobs"))->isEnabled());
    QVERIFY(!action(&menu, QStringLiteral("This Computer"))->icon().isNull());
    QVERIFY(!menu.checkForUpdates());  // no update feed
    QCOMPARE(menu.openWindow()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));

    QSignalSpy wanted(&menu, &TrayMenu::openWindowRequested);
    action(&menu, QStringLiteral("\u26A0\uFE0E t2.bin failed"))->trigger();
    QCOMPARE(wanted.size(), 1);
    QCOMPARE(s.session().selection(), std::optional<SidebarItem>(SidebarItem::transfers()));

    QMenu* more = action(&menu, QStringLiteral("More"))->menu();
    QVERIFY(more);
    QVERIFY(!action(more, QStringLiteral("rclone.conf"))->isEnabled());
    action(more, QStringLiteral("disk"))->trigger();
    QCOMPARE(wanted.size(), 2);
    QCOMPARE(s.session().selection(),
             std::optional<SidebarItem>(SidebarItem::connection(QStringLiteral("rclone:disk"))));
    QVERIFY(s.session().browserRequest());
    QCOMPARE(s.session().browserRequest()->connection, QStringLiteral("rclone:disk"));
    QVERIFY(!s.session().browserRequest()->path && !s.session().browserRequest()->area);

    // Opened, the menu follows the stores: the transfer ends, the section says so.
    menu.popup(QPoint(10, 10));
    QTRY_VERIFY(menu.isVisible());
    s.transfers().apply(transfer("t1", "done"));
    QVERIFY(action(&menu, QStringLiteral("Transfers")));
    QVERIFY(!action(&menu, QStringLiteral("Pause All")));
    menu.hide();
  }
};

QTEST_MAIN(TrayMenuTest)
#include "TrayMenuTest.moc"
