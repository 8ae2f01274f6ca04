// Browser items dragged over a sidebar row of another connection are refused there, and the
// window's item-count line says how items go between connections while the drag is over that
// row; it gives the count back when the drag moves on. A real drag under a virtual X display.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "App/AppState.h"
#include "Browser/BrowserFolder.h"
#include "Browser/BrowserState.h"
#include "Browser/Places.h"
#include "Models/SidebarModel.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Browser/FileTableView.h"
#include "Views/Browser/PathBar.h"
#include "Views/Browser/tests/VirtualDisplay.h"
#include "Views/Shell/RootView.h"
#include "Views/Sidebar/SidebarView.h"
#include "testsupport/TestState.h"
#include "testsupport/TestSupport.h"
#include "testsupport/ViewTestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

const QString kHint = QStringLiteral("Copy and paste to move items between connections.");

QPoint rowCenter(SidebarView* sidebar, const QString& key) {
  SidebarList* list = sidebar->list();
  return list->visualRect(list->model()->index(sidebar->rowOf(key), 0)).center();
}

}  // namespace

class SidebarDragHintTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    pinEnvironment();
    QVERIFY2(qgetenv("QT_QPA_PLATFORM") == "xcb", "the virtual display didn't start");
  }

  void itemsOverAnotherConnectionShowTheWay() {
    RealEngine engine;  // This Computer and the storage library's remote "disk"
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("photo.jpg")));
    writeFile(dir.filePath(QStringLiteral("notes.txt")));
    Places::setStart(dir.path(), QStringLiteral("local"));
    TestState t;
    ShellParts shell(*t.state);
    RootView root(*t.state, shell.thumbnails, shell.diskScans);
    root.setGeometry(20, 20, 1000, 600);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    t.state->session().setSelection(SidebarItem::connection(QStringLiteral("local")));
    QVERIFY(QTest::qWaitFor(
        [&] {
          return root.browser() && root.browser()->state().listing() &&
                 !root.browser()->state().loading();
        },
        60000));
    SidebarView* sidebar = root.sidebar();
    QVERIFY(QTest::qWaitFor([&] { return sidebar->rowOf(QStringLiteral("c:rclone:disk")) >= 0; },
                            60000));
    // The line reads its last text once the free space is in.
    QTRY_VERIFY_WITH_TIMEOUT(root.browser()->state().folder().available().has_value(), 60000);
    QLabel* line = root.browser()->findChild<PathBar*>()->statusLabel();
    const QString count = line->text();
    QVERIFY2(count.startsWith(QStringLiteral("2 items")), qPrintable(count));

    auto* table = qobject_cast<FileTableView*>(root.browser()->contentView());
    QVERIFY(table);
    QWidget* rows = table->viewport();
    QPoint from;
    const QList<Entry>& entries = root.browser()->state().entries();
    for (int i = 0; i < entries.size(); ++i)
      if (entries[i].name == QLatin1String("photo.jpg"))
        from = table->visualRect(table->model()->index(i, BrowserState::NameColumn)).center();
    QWidget* list = sidebar->list()->viewport();
    const QPoint other = rowCenter(sidebar, QStringLiteral("c:rclone:disk"));
    const QPoint same = rowCenter(sidebar, QStringLiteral("c:local"));
    const QPoint away(rows->width() / 2, rows->height() - 10);

    // Each stop of the drag and the text the line shows there.
    QStringList seen;
    bool done = false;
    auto stop = [&](QWidget* over, QPoint at, const QString& expected) {
      QTest::mouseMove(over, at - QPoint(0, 2));
      QTest::mouseMove(over, at);
      QTest::qWaitFor([&] { return line->text() == expected; }, 30000);
      seen << line->text();
    };
    QTest::mousePress(rows, Qt::LeftButton, {}, from);
    QTimer::singleShot(100, rows, [&] {
      stop(list, other, kHint);
      stop(list, same, count);  // items of This Computer over This Computer: nothing to say
      stop(list, other, kHint);
      stop(rows, away, count);  // off the sidebar
      QTest::mouseRelease(rows, Qt::LeftButton, {}, away);
      done = true;
    });
    QTest::mouseMove(rows, from + QPoint(QApplication::startDragDistance() + 8, 0));
    QTest::mouseMove(rows, from + QPoint(QApplication::startDragDistance() + 12, 0));
    QVERIFY2(QTest::qWaitFor([&] { return done; }, 60000), "the drag never ended");
    QCOMPARE(seen, (QStringList{kHint, count, kHint, count}));
    // Nothing moved: the drop on the sidebar was refused, the one on the list's empty area too.
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("photo.jpg"))));
    QCOMPARE(line->text(), count);
  }
};

VIRTUAL_DISPLAY_MAIN(SidebarDragHintTest, 1280, 800)
#include "SidebarDragHintTest.moc"
