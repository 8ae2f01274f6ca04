// The presentations of the browser under a real window system (a virtual X display of
// 1280×800), driven with the mouse and the keyboard as a user drives them, against the real engine
// on folders of this computer: a drag held over a folder row of the columns lets it spring open and
// goes on into the new column or back onto a parent column; the preview column stays in the row
// through reloads; the keyboard follows the content; Home and End move the arrow keys' place;
// Return keeps the parent columns; presentations left for the list start fresh; the gallery fits
// the name to its width and shows its entry in the strip.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "Browser/BrowserArrangement.h"
#include "Browser/BrowserState.h"
#include "Browser/Places.h"
#include "Views/Browser/BrowserToolbar.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Browser/ColumnList.h"
#include "Views/Browser/ColumnsView.h"
#include "Views/Browser/GalleryView.h"
#include "Views/Browser/tests/VirtualDisplay.h"
#include "Views/Shell/Areas.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"
#include "testsupport/ViewTestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// A browser of this computer in a window of its own, showing `folder` in `mode`.
struct Window {
  Window(BrowserParts& app, const QString& folder, ViewMode mode) {
    Places::setStart(folder, QStringLiteral("local"));
    view = std::make_unique<BrowserView>(app.services(), thisComputer(), applicationAreas());
    view->state().arrangement().setViewMode(mode);
    view->setGeometry(QRect(20, 20, 1200, 600));
    view->show();
    view->activateWindow();
  }
  BrowserState& state() const { return view->state(); }
  // The folder shown, listed and not loading.
  bool shows(const QString& folder, qsizetype entries) const {
    return QTest::qWaitFor(
        [&] {
          const BrowserState& s = state();
          return s.path() == folder && s.listing() && !s.loading() && s.entries().size() == entries;
        },
        60000);
  }
  ColumnsView* columns() const { return qobject_cast<ColumnsView*>(view->contentView()); }
  // The column of `folder` once its rows are there (`rows` of them).
  ColumnList* column(const QString& folder, int rows) const {
    ColumnList* found = nullptr;
    const bool there = QTest::qWaitFor(
        [&] {
          found = columns() ? columns()->column(folder) : nullptr;
          return found && found->isVisible() && found->model()->rowCount() == rows &&
                 !found->isLoading();
        },
        30000);
    return there ? found : nullptr;
  }
  std::unique_ptr<BrowserView> view;
};

// The centre of the row of `path` in `column`.
QPoint rowCentre(ColumnList* column, const QString& path) {
  const auto row = column->rows().rowOf(path);
  return row ? column->visualRect(column->model()->index(*row, 0)).center() : QPoint();
}

// A drag with the left button from `from` of `source`: `held` runs inside the drag's own event
// loop and names the widget and the point where the button is released (`fallback` when it names
// none: a failed check still ends the drag).
void dragHeld(QWidget* source, QPoint from, QWidget* fallback,
              const std::function<void(QPointer<QWidget>& on, QPoint& release)>& held) {
  QTest::mousePress(source, Qt::LeftButton, {}, from);
  bool released = false;
  QTimer::singleShot(100, fallback, [&] {
    QPointer<QWidget> on;
    QPoint at;
    held(on, at);
    QTest::mouseRelease(on ? on.data() : fallback, Qt::LeftButton, {}, at);
    released = true;
  });
  QTest::mouseMove(source, from + QPoint(0, QApplication::startDragDistance() + 8));
  QTest::mouseMove(source, from + QPoint(0, QApplication::startDragDistance() + 12));
  QVERIFY2(QTest::qWaitFor([&] { return released; }, 90000), "the drag never ended");
}

// Moves the pointer of a drag under way onto `at` of `widget`; true once `lit` says the
// widget shows it.
bool hover(QWidget* widget, QPoint at, const std::function<bool()>& lit) {
  QTest::mouseMove(widget, at - QPoint(0, 2));
  QTest::mouseMove(widget, at);
  return QTest::qWaitFor(lit, 30000);
}

}  // namespace

class ColumnsDesktopTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  // A file dragged from the last column and held over a folder row: the folder springs open as a
  // new column (its real 2-second wait) and the drag goes on, onto a folder row of the new column
  // and, in a second drag, back onto a folder row of a parent column.
  void springOpenColumnKeepsTheDrag() {
    RealEngine engine;
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).canonicalPath();
    writeFile(root + QStringLiteral("/report.txt"));
    writeFile(root + QStringLiteral("/notes.txt"));
    QVERIFY(QDir(root).mkpath(QStringLiteral("Archive/Inner")));
    QVERIFY(QDir(root).mkpath(QStringLiteral("Other")));
    const QString archive = root + QStringLiteral("/Archive");
    const QString inner = archive + QStringLiteral("/Inner");
    const QString other = root + QStringLiteral("/Other");
    BrowserParts t;
    Window w(t, root, ViewMode::Columns);
    QVERIFY(w.shows(root, 4));
    ColumnList* first = w.column(root, 4);
    QVERIFY(first);

    // Onto a folder row of the column that sprang open.
    dragHeld(first->viewport(), rowCentre(first, root + QStringLiteral("/report.txt")),
             w.view.get(), [&](QPointer<QWidget>& on, QPoint& release) {
               QVERIFY(hover(first->viewport(), rowCentre(first, archive),
                             [&] { return first->dropTargetPath() == archive; }));
               QVERIFY(w.shows(archive, 1));  // sprang open: the root column was rebuilt
               ColumnList* opened = w.column(archive, 1);
               QVERIFY(opened);
               QCOMPARE(w.columns()->folders(), QStringList({root, archive}));
               QVERIFY(hover(opened->viewport(), rowCentre(opened, inner),
                             [&] { return opened->dropTargetPath() == inner; }));
               on = opened->viewport();
               release = rowCentre(opened, inner);
             });
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(inner + QStringLiteral("/report.txt")), 60000);
    QVERIFY(!QFile::exists(root + QStringLiteral("/report.txt")));

    // Back onto a folder row of a parent column, after the spring.
    w.state().navigate(root, true);
    QVERIFY(w.shows(root, 3));
    first = w.column(root, 3);
    QVERIFY(first);
    dragHeld(first->viewport(), rowCentre(first, root + QStringLiteral("/notes.txt")), w.view.get(),
             [&](QPointer<QWidget>& on, QPoint& release) {
               QVERIFY(hover(first->viewport(), rowCentre(first, archive),
                             [&] { return first->dropTargetPath() == archive; }));
               QVERIFY(w.shows(archive, 1));
               ColumnList* parent = w.column(root, 3);
               QVERIFY(parent);
               QVERIFY(!parent->isLast());
               QVERIFY(hover(parent->viewport(), rowCentre(parent, other),
                             [&] { return parent->dropTargetPath() == other; }));
               on = parent->viewport();
               release = rowCentre(parent, other);
             });
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(other + QStringLiteral("/notes.txt")), 60000);
    QVERIFY(!QFile::exists(root + QStringLiteral("/notes.txt")));
  }

  // The preview column of one file, after each way of getting there: a file clicked in a parent
  // column, Reload, and a new listing of the folder (a file added by a transfer): it is in the row,
  // shown whole and scrolled into view in a window too narrow for every column.
  void previewStaysInTheRow() {
    RealEngine engine;
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).canonicalPath();
    const QString one = root + QStringLiteral("/one");
    const QString two = one + QStringLiteral("/two");
    writeFile(root + QStringLiteral("/top.txt"));
    writeFile(one + QStringLiteral("/photo.txt"));
    writeFile(two + QStringLiteral("/deep.txt"));
    BrowserParts t;
    Window w(t, root, ViewMode::Columns);
    w.view->resize(760, 600);
    QVERIFY(w.shows(root, 2));
    w.state().navigate(two, true, true);
    QVERIFY(w.shows(two, 1));
    ColumnList* parent = w.column(one, 2);
    QVERIFY(parent);
    ColumnsView* columns = w.columns();
    const auto previewShown = [&](const QString& name) {
      return QTest::qWaitFor(
          [&] {
            QWidget* preview = columns->previewColumn();
            if (!preview || !preview->isVisible()) return false;
            bool named = false;
            for (QLabel* label : preview->findChildren<QLabel*>())
              named = named || label->text() == name;
            const QRect shown(preview->mapTo(columns->viewport(), QPoint()), preview->size());
            return named && columns->widget()->layout()->indexOf(preview) >= 0 &&
                   columns->viewport()->rect().contains(shown);
          },
          30000);
    };

    // A file clicked in a parent column.
    QTest::mouseClick(parent->viewport(), Qt::LeftButton, {},
                      rowCentre(parent, one + QStringLiteral("/photo.txt")));
    QVERIFY(w.shows(one, 2));
    QVERIFY(previewShown(QStringLiteral("photo.txt")));

    // Reload (Ctrl+R, the toolbar's Reload).
    QSignalSpy loads(&w.state(), &BrowserState::loaded);
    QAction* reload = nullptr;
    for (QAction* a : w.view->toolbar()->actions())
      if (a->text() == QLatin1String("Reload")) reload = a;
    QVERIFY(reload);
    reload->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(loads.size() == 1, 30000);
    QVERIFY(w.shows(one, 2));
    QVERIFY(previewShown(QStringLiteral("photo.txt")));

    // A transfer ends in the folder: it lists again, one file more.
    QTemporaryDir other;
    writeFile(other.filePath(QStringLiteral("added.txt")));
    w.state().upload({QUrl::fromLocalFile(other.filePath(QStringLiteral("added.txt")))});
    QVERIFY(w.shows(one, 3));
    QVERIFY(previewShown(QStringLiteral("photo.txt")));
  }

  // The keyboard follows the content: the presentation the View picker shows takes it, and so does
  // the new last column when a folder opens in the columns (by a click or by an arrow key); one
  // arrow key then moves the selection.
  void keyboardFollowsTheContent() {
    RealEngine engine;
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).canonicalPath();
    const QString files = root + QStringLiteral("/files");
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
      writeFile(files + QLatin1Char('/') + QLatin1String(name));
    const QString inside = root + QStringLiteral("/inside");
    const QString deeper = inside + QStringLiteral("/deeper");
    writeFile(inside + QStringLiteral("/x.txt"));
    writeFile(deeper + QStringLiteral("/y.txt"));
    BrowserParts t;
    Window w(t, files, ViewMode::List);
    QVERIFY(w.shows(files, 3));
    auto* toolbar = qobject_cast<BrowserToolbar*>(w.view->toolbar());
    QVERIFY(toolbar);
    const auto modeAction = [&](const QString& text) -> QAction* {
      for (ViewMode mode : {ViewMode::Icons, ViewMode::List, ViewMode::Columns, ViewMode::Gallery})
        if (QAction* a = toolbar->viewModeAction(int(mode)); a && a->text() == text) return a;
      return nullptr;
    };
    // The focus is in the content, and the key moves the selection.
    const auto keysReachContent = [&](int key) {
      QWidget* focus = w.view->window()->focusWidget();
      QWidget* content = w.view->contentView();
      if (!focus || (focus != content && !content->isAncestorOf(focus))) return false;
      const QSet<QString> before = w.state().selection();
      QTest::keyClick(focus, Qt::Key(key));
      return QTest::qWaitFor([&] { return w.state().selection() != before; }, 10000);
    };
    const struct {
      const char* mode;
      int key;
    } switches[] = {{"Icons", Qt::Key_Right},
                    {"Gallery", Qt::Key_Right},
                    {"Columns", Qt::Key_Down},
                    {"List", Qt::Key_Down}};
    for (const auto& s : switches) {
      // a.txt selected and current, as a click leaves it.
      const int row = *w.state().files().rowOf(files + QStringLiteral("/a.txt"));
      w.state().selectionModel().setCurrentIndex(
          w.state().files().index(row, 0),
          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      QCOMPARE(w.state().selection(), QSet<QString>{files + QStringLiteral("/a.txt")});
      QAction* action = modeAction(QLatin1String(s.mode));
      QVERIFY2(action, s.mode);
      action->trigger();
      QVERIFY2(keysReachContent(s.key), s.mode);
    }

    // A folder opened in the columns by a click: its column takes the keyboard; Down there
    // selects its first row, a folder, which opens and takes the keyboard in turn.
    w.state().navigate(root, true);
    QVERIFY(w.shows(root, 2));
    modeAction(QStringLiteral("Columns"))->trigger();
    ColumnList* first = w.column(root, 2);
    QVERIFY(first);
    QTest::mouseClick(first->viewport(), Qt::LeftButton, {}, rowCentre(first, inside));
    QVERIFY(w.shows(inside, 2));
    QVERIFY(w.column(inside, 2));
    QTRY_COMPARE(w.view->window()->focusWidget(), w.columns()->column(inside));
    QVERIFY(keysReachContent(Qt::Key_Down));
    QVERIFY(w.shows(deeper, 1));
    QVERIFY(w.column(deeper, 1));
    QTRY_COMPARE(w.view->window()->focusWidget(), w.columns()->column(deeper));
    QVERIFY(keysReachContent(Qt::Key_Down));
  }

  // Home and End move the keyboard's place too: the next arrow key goes on from the first or the
  // last item, in the icon grid and in the last column.
  void homeAndEndMoveTheKeyboard_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("jump");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("expected");  // the row selected; negative counts from the end
    QTest::newRow("icons, End then Left")
        << int(ViewMode::Icons) << int(Qt::Key_End) << int(Qt::Key_Left) << -2;
    QTest::newRow("icons, Home then Right")
        << int(ViewMode::Icons) << int(Qt::Key_Home) << int(Qt::Key_Right) << 1;
    QTest::newRow("columns, End then Up")
        << int(ViewMode::Columns) << int(Qt::Key_End) << int(Qt::Key_Up) << -2;
    QTest::newRow("columns, Home then Down")
        << int(ViewMode::Columns) << int(Qt::Key_Home) << int(Qt::Key_Down) << 1;
  }
  void homeAndEndMoveTheKeyboard() {
    QFETCH(int, mode);
    QFETCH(int, jump);
    QFETCH(int, step);
    QFETCH(int, expected);
    RealEngine engine;
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).canonicalPath();
    for (int i = 0; i < 12; ++i)
      writeFile(root + QStringLiteral("/picture-%1.txt").arg(i, 2, 10, QLatin1Char('0')));
    BrowserParts t;
    Window w(t, root, ViewMode(mode));
    QVERIFY(w.shows(root, 12));
    QAbstractItemView* view = mode == int(ViewMode::Columns)
                                  ? static_cast<QAbstractItemView*>(w.column(root, 12))
                                  : qobject_cast<QAbstractItemView*>(w.view->contentView());
    QVERIFY(view);
    // The keyboard is on the sixth item, as a click leaves it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(5, 0)).center());
    QCOMPARE(w.state().selection(), QSet<QString>{w.state().entries().at(5).path});
    QTest::keyClick(view, Qt::Key(jump));
    QTest::keyClick(view, Qt::Key(step));
    const int row = expected < 0 ? 12 + expected : expected;
    QCOMPARE(w.state().selection(), QSet<QString>{w.state().entries().at(row).path});
  }

  // Return on a folder of a several-item selection in the last column opens it as the next
  // column: the columns to its left stay.
  void returnKeepsTheParentColumns() {
    RealEngine engine;
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).canonicalPath();
    writeFile(root + QStringLiteral("/A/inner.txt"));
    writeFile(root + QStringLiteral("/B/other.txt"));
    writeFile(root + QStringLiteral("/c.txt"));
    BrowserParts t;
    Window w(t, root, ViewMode::Columns);
    QVERIFY(w.shows(root, 3));
    ColumnList* last = w.column(root, 3);
    QVERIFY(last);
    // The file, then Shift onto the first folder: three items.
    QTest::mouseClick(last->viewport(), Qt::LeftButton, {},
                      rowCentre(last, root + QStringLiteral("/c.txt")));
    QTest::mouseClick(last->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      rowCentre(last, root + QStringLiteral("/A")));
    QCOMPARE(w.state().selection().size(), 3);
    QTest::keyClick(last, Qt::Key_Return);
    QVERIFY(w.shows(root + QStringLiteral("/A"), 1));
    QCOMPARE(w.columns()->folders(), QStringList({root, root + QStringLiteral("/A")}));
  }

  // A presentation left for the list starts fresh when it comes back: the icon grid without its
  // click anchor (a Shift-click selects one item), the columns without their listings (a parent
  // column shows its folder as it is now).
  void presentationsStartFreshAfterTheList() {
    RealEngine engine;
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).canonicalPath();
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
      writeFile(root + QLatin1Char('/') + QLatin1String(name));
    writeFile(root + QStringLiteral("/sub/inner.txt"));
    BrowserParts t;
    Window w(t, root, ViewMode::Icons);
    QVERIFY(w.shows(root, 5));
    const auto path = [&](const char* name) {
      return root + QLatin1Char('/') + QLatin1String(name);
    };
    const auto cell = [&](const char* name) {
      auto* view = qobject_cast<QAbstractItemView*>(w.view->contentView());
      return view->visualRect(view->model()->index(*w.state().files().rowOf(path(name)), 0))
          .center();
    };
    auto* grid = qobject_cast<QAbstractItemView*>(w.view->contentView());
    QVERIFY(grid);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell("b.txt"));
    QCOMPARE(w.state().selection(), QSet<QString>{path("b.txt")});
    w.state().arrangement().setViewMode(ViewMode::List);
    w.state().arrangement().setViewMode(ViewMode::Icons);
    grid = qobject_cast<QAbstractItemView*>(w.view->contentView());
    QVERIFY(grid);
    QTRY_VERIFY(grid->isVisible() && grid->viewport()->rect().contains(cell("d.txt")));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, cell("d.txt"));
    QCOMPARE(w.state().selection(), QSet<QString>{path("d.txt")});

    // The columns: the folder shown and its parent; the parent changes while the list shows.
    w.state().arrangement().setViewMode(ViewMode::Columns);
    w.state().navigate(path("sub"), true, true);
    QVERIFY(w.shows(path("sub"), 1));
    QVERIFY(w.column(root, 5));
    w.state().arrangement().setViewMode(ViewMode::List);
    writeFile(path("e.txt"));
    w.state().arrangement().setViewMode(ViewMode::Columns);
    QVERIFY(w.column(root, 6));
  }

  // The gallery cuts the name under the picture for its width now (wider window, more of the
  // name; narrower, less, the gallery not held wide by it), and on entry its strip shows the
  // entry it shows.
  void galleryFitsNameAndShowsItsEntry() {
    RealEngine engine;
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).canonicalPath();
    const QString longName =
        QStringLiteral("a picture of the long summer by the sea ").repeated(3) +
        QStringLiteral(".txt");
    writeFile(root + QLatin1Char('/') + longName);
    for (int i = 0; i < 40; ++i)
      writeFile(root + QStringLiteral("/item-%1.txt").arg(i, 2, 10, QLatin1Char('0')));
    BrowserParts t;
    Window w(t, root, ViewMode::List);
    w.view->resize(700, 600);
    QVERIFY(w.shows(root, 41));
    w.state().setSelection({root + QLatin1Char('/') + longName});
    w.state().arrangement().setViewMode(ViewMode::Gallery);
    auto* gallery = qobject_cast<GalleryView*>(w.view->contentView());
    QVERIFY(gallery);
    auto* name = gallery->findChild<QLabel*>(QStringLiteral("galleryName"));
    QVERIFY(name);
    const auto fits = [&] {
      return QTest::qWaitFor(
          [&] { return name->fontMetrics().horizontalAdvance(name->text()) <= name->width(); },
          10000);
    };
    QTRY_VERIFY(name->text().contains(QChar(0x2026)));
    QVERIFY(fits());
    const int cut = name->text().size();
    w.view->resize(1200, 600);
    QTRY_VERIFY_WITH_TIMEOUT(name->text().size() > cut, 10000);
    QVERIFY(fits());
    w.view->resize(700, 600);
    QTRY_COMPARE_WITH_TIMEOUT(name->text().size(), cut, 10000);
    QVERIFY(fits());

    // Entering the gallery with a picture far down the folder: the strip shows it.
    w.state().arrangement().setViewMode(ViewMode::List);
    const QString far = root + QStringLiteral("/item-37.txt");
    w.state().setSelection({far});
    w.state().arrangement().setViewMode(ViewMode::Gallery);
    gallery = qobject_cast<GalleryView*>(w.view->contentView());
    QVERIFY(gallery);
    GalleryStrip* strip = gallery->strip();
    const QModelIndex at = strip->model()->index(*w.state().files().rowOf(far), 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        strip->isVisible() && strip->viewport()->rect().contains(strip->visualRect(at)), 10000);
  }
};

VIRTUAL_DISPLAY_MAIN(ColumnsDesktopTest, 1280, 800)
#include "ColumnsDesktopTest.moc"
