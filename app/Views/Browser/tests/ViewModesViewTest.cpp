// The icon grid, the gallery and the columns driven as a user does (mouse, keys, drags) over a
// folder of this computer listed by the real engine: pictures arrive for images and PDFs and not
// for text, clicks select as desktops do, menus get the right entries, folders light up under a
// drag and spring open, the gallery steps with the arrow keys, the columns open folders as new
// columns and show a preview column for one file.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragMoveEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "Browser/BrowserState.h"
#include "Browser/ColumnListings.h"
#include "Browser/ThumbnailUpdater.h"
#include "Browser/Thumbnails.h"
#include "Views/Browser/ColumnList.h"
#include "Views/Browser/BrowserPanels.h"
#include "Views/Browser/ColumnsView.h"
#include "Views/Browser/GalleryView.h"
#include "Views/Browser/IconGridView.h"
#include "Views/Browser/ModeParts.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"
#include "testsupport/ViewTestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

void picture(const QString& path, QColor color) {
  QImage image(120, 80, QImage::Format_RGB32);
  image.fill(color);
  QVERIFY(image.save(path));
}

// A folder with two pictures, a PDF, a text file and a folder holding one more picture.
void makeFolder(const QString& root) {
  QDir().mkpath(root + QStringLiteral("/sub"));
  picture(root + QStringLiteral("/a.png"), Qt::red);
  picture(root + QStringLiteral("/b.png"), Qt::green);
  picture(root + QStringLiteral("/sub/inner.png"), Qt::blue);
  QFile::copy(QStringLiteral(APP_SOURCE_DIR "/Browser/tests/thumbs/page.pdf"),
              root + QStringLiteral("/c.pdf"));
  QFile text(root + QStringLiteral("/d.txt"));
  QVERIFY(text.open(QIODevice::WriteOnly));
  text.write("notes\n");
}

QStringList names(const QList<Entry>& entries) {
  QStringList out;
  for (const Entry& e : entries) out << e.name;
  return out;
}

QSet<QString> paths(const QString& root, const QStringList& names) {
  QSet<QString> out;
  for (const QString& n : names) out.insert(root + QLatin1Char('/') + n);
  return out;
}

const Entry& entryNamed(const BrowserState& s, const QString& name) {
  for (const Entry& e : s.entries())
    if (e.name == name) return e;
  static const Entry none;
  return none;
}

QPoint cellCentre(QAbstractItemView* view, const BrowserState& s, const QString& name) {
  const auto row = s.files().rowOf(entryNamed(s, name).path);
  return row ? view->visualRect(view->model()->index(*row, 0)).center() : QPoint();
}

void rightClick(QWidget* viewport, QPoint at) {
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
  QApplication::sendEvent(viewport, &menu);
}

struct Listed {
  RealEngine engine;
  QTemporaryDir dir;
  BrowserParts t;
  std::unique_ptr<BrowserState> s;
  QString root;
  Listed() {
    root = QDir(dir.path()).canonicalPath() + QStringLiteral("/pics");
    makeFolder(root);
    s = std::make_unique<BrowserState>(t.services(), thisComputer());
    s->navigate(root, false);
  }
  bool ready() {
    return QTest::qWaitFor(
        [this] { return s->listing() && !s->loading() && s->entries().size() == 5; }, 60000);
  }
};

// Files from another program, dragged over `at` of `widget`.
void dragFiles(QWidget* widget, QPoint at, QMimeData* data, bool leave) {
  const Qt::DropActions actions = Qt::CopyAction;
  QDragEnterEvent enter(at, actions, data, Qt::LeftButton, {});
  QApplication::sendEvent(widget, &enter);
  QDragMoveEvent move(at, actions, data, Qt::LeftButton, {});
  QApplication::sendEvent(widget, &move);
  if (leave) {
    QDragLeaveEvent gone;
    QApplication::sendEvent(widget, &gone);
  }
}

}  // namespace

class ViewModesViewTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  void iconGrid() {
    Listed l;
    QVERIFY(l.ready());
    BrowserState& s = *l.s;
    IconGridView grid(s);
    // 500 points wide inside the scroll bar: 4 columns of 112.
    grid.resize(500 + grid.verticalScrollBar()->sizeHint().width(), 420);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.viewport()->width(), 472);
    QCOMPARE(grid.columnCount(), 4);
    QCOMPARE(grid.cellWidth(), 112);
    QCOMPARE(names(s.entries()), QStringList({"sub", "a.png", "b.png", "c.pdf", "d.txt"}));

    // Pictures for the images and the PDF, none for the text file or the folder.
    Thumbnails& thumbs = l.t.thumbnails();
    auto key = [&](const QString& name) {
      return Thumbnails::key(QStringLiteral("local"), entryNamed(s, name), 64);
    };
    QTRY_VERIFY_WITH_TIMEOUT(
        !thumbs.cached(key("a.png")).isNull() && !thumbs.cached(key("c.pdf")).isNull(), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(grid.pictures().pending(), qsizetype(0), 60000);
    QVERIFY(thumbs.cached(key("d.txt")).isNull());
    QVERIFY(thumbs.cached(key("sub")).isNull());
    // The cells paint what the file list holds: the pictures are on its rows.
    auto held = [&](const char* name) {
      const auto row = s.files().rowOf(entryNamed(s, QString::fromLatin1(name)).path);
      return row && s.files().index(*row, 0).data(grid.pictures().role()).isValid();
    };
    QTRY_VERIFY_WITH_TIMEOUT(held("a.png") && held("c.pdf"), 30000);
    QVERIFY(!held("d.txt") && !held("sub"));

    // Clicks: plain, Ctrl, Shift, and the background.
    QWidget* vp = grid.viewport();
    QTest::mouseClick(vp, Qt::LeftButton, {}, cellCentre(&grid, s, "a.png"));
    QCOMPARE(s.selection(), paths(l.root, {"a.png"}));
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, cellCentre(&grid, s, "c.pdf"));
    QCOMPARE(s.selection(), paths(l.root, {"a.png", "c.pdf"}));
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, cellCentre(&grid, s, "sub"));
    QCOMPARE(s.selection(), paths(l.root, {"sub", "a.png", "b.png", "c.pdf"}));
    QTest::mouseClick(vp, Qt::LeftButton, Qt::AltModifier, cellCentre(&grid, s, "b.png"));
    QCOMPARE(s.selection(), paths(l.root, {"b.png"}));
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(vp->width() - 3, vp->height() - 3));
    QVERIFY(s.selection().isEmpty());

    // Right clicks: an unselected cell alone (the selection kept), a selected one with the
    // selection in display order, the background with nothing.
    QSignalSpy menus(&grid, &IconGridView::contextMenuRequested);
    QTest::mouseClick(vp, Qt::LeftButton, {}, cellCentre(&grid, s, "c.pdf"));
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, cellCentre(&grid, s, "a.png"));
    rightClick(vp, cellCentre(&grid, s, "d.txt"));
    rightClick(vp, cellCentre(&grid, s, "c.pdf"));
    rightClick(vp, QPoint(vp->width() - 3, vp->height() - 3));
    QCOMPARE(menus.size(), 3);
    QCOMPARE(names(menus[0][0].value<QList<Entry>>()), QStringList({"d.txt"}));
    QCOMPARE(names(menus[1][0].value<QList<Entry>>()), QStringList({"a.png", "c.pdf"}));
    QVERIFY(menus[2][0].value<QList<Entry>>().isEmpty());
    QCOMPARE(s.selection(), paths(l.root, {"a.png", "c.pdf"}));

    // Files dragged from another program light up a folder cell, never a file cell.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(l.root + QStringLiteral("/a.png"))});
    dragFiles(vp, cellCentre(&grid, s, "b.png"), data, false);
    QCOMPARE(grid.dropTargetPath(), std::nullopt);
    dragFiles(vp, cellCentre(&grid, s, "sub"), data, false);
    QCOMPARE(grid.dropTargetPath(), std::optional(l.root + QStringLiteral("/sub")));
    QDragLeaveEvent gone;
    QApplication::sendEvent(vp, &gone);
    QCOMPARE(grid.dropTargetPath(), std::nullopt);
    // Hovering stays: the folder springs open.
    dragFiles(vp, cellCentre(&grid, s, "sub"), data, false);
    QTRY_COMPARE_WITH_TIMEOUT(s.path(), l.root + QStringLiteral("/sub"), 30000);
    QCOMPARE(grid.dropTargetPath(), std::nullopt);
    delete data;
    QTRY_VERIFY_WITH_TIMEOUT(s.listing() && !s.loading(), 60000);
    QCOMPARE(names(s.entries()), QStringList({"inner.png"}));

    // A double click on a folder opens it; Backspace (the browser's key) goes back.
    s.goBack();
    QTRY_VERIFY_WITH_TIMEOUT(s.entries().size() == 5 && !s.loading(), 60000);
    QTest::mouseDClick(vp, Qt::LeftButton, {}, cellCentre(&grid, s, "sub"));
    QTRY_COMPARE_WITH_TIMEOUT(s.path(), l.root + QStringLiteral("/sub"), 30000);
  }

  void gallery() {
    Listed l;
    QVERIFY(l.ready());
    BrowserState& s = *l.s;
    GalleryView gallery(s);
    gallery.resize(800, 600);
    gallery.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gallery));
    // Nothing was selected: the first entry is.
    QCOMPARE(s.selection(), paths(l.root, {"sub"}));
    QCOMPARE(gallery.titleText(), QStringLiteral("sub"));
    QTest::keyClick(&gallery, Qt::Key_Left);  // already the first
    QCOMPARE(s.selection(), paths(l.root, {"sub"}));
    QTest::keyClick(&gallery, Qt::Key_Right);
    QCOMPARE(s.selection(), paths(l.root, {"a.png"}));
    QVERIFY(gallery.detailsText().startsWith(QStringLiteral("PNG image \u2014 ")));
    for (int i = 0; i < 6; ++i) QTest::keyClick(&gallery, Qt::Key_Right);
    QCOMPARE(s.selection(), paths(l.root, {"d.txt"}));  // clamped at the end

    // The large picture of a PDF arrives.
    QTest::keyClick(&gallery, Qt::Key_Left);
    QCOMPARE(gallery.current()->name, QStringLiteral("c.pdf"));
    Thumbnails& thumbs = l.t.thumbnails();
    QTRY_VERIFY_WITH_TIMEOUT(
        !thumbs.cached(Thumbnails::key(QStringLiteral("local"), entryNamed(s, "c.pdf"), 640))
             .isNull(),
        60000);

    // A Ctrl-click in the strip selects one cell only.
    GalleryStrip* strip = gallery.strip();
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      cellCentre(strip, s, "b.png"));
    QCOMPARE(s.selection(), paths(l.root, {"b.png"}));
    QSignalSpy menus(&gallery, &GalleryView::contextMenuRequested);
    rightClick(strip->viewport(), cellCentre(strip, s, "a.png"));
    QCOMPARE(names(menus.at(0).at(0).value<QList<Entry>>()), QStringList({"a.png"}));
    QCOMPARE(s.selection(), paths(l.root, {"b.png"}));
    // A double click on the picture opens the entry: a folder is entered.
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, cellCentre(strip, s, "sub"));
    QTest::mouseDClick(gallery.preview(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(s.path(), l.root + QStringLiteral("/sub"), 30000);

    // An empty folder: the empty-folder panel of the other presentations, not "Nothing
    // selected"; the arrow keys do nothing.
    QDir().mkpath(l.root + QStringLiteral("/empty"));
    s.navigate(l.root + QStringLiteral("/empty"), true);
    QTRY_VERIFY_WITH_TIMEOUT(s.listing() && !s.loading() && s.entries().isEmpty(), 60000);
    auto* panel = gallery.findChild<EmptyFolderPanel*>();
    QVERIFY(panel);
    QTRY_COMPARE(panel->title(), QStringLiteral("Empty folder"));
    QCOMPARE(gallery.titleText(), QStringLiteral("Empty folder"));
    QStringList shownTexts;
    for (QLabel* label : gallery.findChildren<QLabel*>())
      if (label->isVisible()) shownTexts << label->text();
    QVERIFY(shownTexts.contains(QStringLiteral("Drop files here to upload them.")));
    QVERIFY(!shownTexts.contains(QStringLiteral("Nothing selected")));
    QTest::keyClick(&gallery, Qt::Key_Right);
    QVERIFY(s.selection().isEmpty());

    // Entries listed but none shown (a filter matches nothing): "Nothing selected".
    s.goBack();
    QTRY_VERIFY_WITH_TIMEOUT(s.entries().size() == 1 && !s.loading(), 60000);
    s.arrangement().setFilter(QStringLiteral("no such name"));
    QTRY_VERIFY_WITH_TIMEOUT(s.entries().isEmpty(), 30000);
    QTRY_COMPARE(gallery.titleText(), QStringLiteral("Nothing selected"));
    QVERIFY(panel->title().isEmpty());
  }

  void columns() {
    Listed l;
    QVERIFY(l.ready());
    BrowserState& s = *l.s;
    ColumnsView columns(s);
    columns.resize(1000, 500);
    columns.show();
    QVERIFY(QTest::qWaitForWindowExposed(&columns));
    QCOMPARE(columns.folders(), QStringList({l.root}));  // root = path: one column, no request
    QCOMPARE(columns.listings().requestsSent(), 0);

    // A folder chosen in the last column opens as a new column; the folder left keeps its rows.
    ColumnList* first = columns.column(l.root);
    QTest::mouseClick(first->viewport(), Qt::LeftButton, {}, cellCentre(first, s, "sub"));
    QTRY_COMPARE_WITH_TIMEOUT(s.path(), l.root + QStringLiteral("/sub"), 30000);
    QCOMPARE(columns.folders(), QStringList({l.root, l.root + QStringLiteral("/sub")}));
    QCOMPARE(columns.listings().requestsSent(), 0);
    // The folder left keeps its rows, sorted again in the background as a parent column.
    QTRY_COMPARE_WITH_TIMEOUT(columns.column(l.root)->model()->rowCount(), 5, 30000);
    ColumnList* left = columns.column(l.root);
    QTRY_VERIFY_WITH_TIMEOUT(!left->selectionModel()->selectedIndexes().isEmpty(), 30000);
    QCOMPARE(left->rows().at(left->selectionModel()->selectedIndexes().first().row()).name,
             QStringLiteral("sub"));
    QTRY_VERIFY_WITH_TIMEOUT(s.listing() && !s.loading() && s.entries().size() == 1, 60000);

    // One file selected: the preview column.
    ColumnList* last = columns.column(l.root + QStringLiteral("/sub"));
    QTest::mouseClick(last->viewport(), Qt::LeftButton, {}, cellCentre(last, s, "inner.png"));
    QTRY_VERIFY_WITH_TIMEOUT(columns.previewColumn() != nullptr, 30000);
    const auto labels = columns.previewColumn()->findChildren<QLabel*>();
    QStringList texts;
    for (QLabel* label : labels) texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("inner.png")));
    QVERIFY(texts.contains(QStringLiteral("PNG image")));

    // A file of the parent column: that column becomes the last, with the file selected.
    ColumnList* parent = columns.column(l.root);
    const int row = *parent->rows().rowOf(l.root + QStringLiteral("/b.png"));
    QTest::mouseClick(parent->viewport(), Qt::LeftButton, {},
                      parent->visualRect(parent->model()->index(row, 0)).center());
    QTRY_COMPARE_WITH_TIMEOUT(s.path(), l.root, 30000);
    QCOMPARE(columns.folders(), QStringList({l.root}));
    QTRY_VERIFY_WITH_TIMEOUT(s.listing() && !s.loading(), 60000);
    QCOMPARE(s.selection(), paths(l.root, {"b.png"}));
    QTRY_VERIFY_WITH_TIMEOUT(columns.previewColumn() != nullptr, 30000);
  }
};

QTEST_MAIN(ViewModesViewTest)
#include "ViewModesViewTest.moc"
