// The browser under a real window system (a virtual X display of 1024×768), driven with the mouse
// and the keyboard as a user drives it, against the real engine on folders of this computer:
// a row dragged onto a folder row moves into it, and so does a row dragged into another browser
// window; a folder row held under a drag springs open (its wait fired by the test); files dragged
// in (with text beside their links) light up the whole browser above its children and are uploaded;
// the keys; the window title; deep paths elide their crumbs.
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "App/AppState.h"
#include "Browser/BrowserState.h"
#include "Browser/FolderSpring.h"
#include "Browser/Places.h"
#include "Actions/PreviewSession.h"
#include "Platform/Updater.h"
#include "Views/Actions/PreviewPanel.h"
#include "Views/Browser/BrowserToolbar.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Browser/FileTableView.h"
#include "Views/Browser/PathBar.h"
#include "Views/Browser/tests/VirtualDisplay.h"
#include "Views/Shell/Areas.h"
#include "Views/Shell/MainWindow.h"
#include "Views/Help/HelpWindow.h"
#include "Views/Settings/SettingsWindow.h"
#include "Views/Shell/VantrelFSApp.h"
#include "Views/Widgets/TextPrompt.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestState.h"
#include "testsupport/TestSupport.h"
#include "testsupport/ViewTestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// A browser of this computer in a window of its own, showing `folder`.
struct Window {
  Window(BrowserParts& state, const QString& folder, QRect where) {
    Places::setStart(folder, QStringLiteral("local"));
    view = std::make_unique<BrowserView>(state.services(), thisComputer(), applicationAreas());
    view->setGeometry(where);
    view->show();
  }
  bool loaded() {
    return QTest::qWaitFor([this] { return view->state().listing() && !view->state().loading(); },
                           60000);
  }
  FileTableView* table() const { return qobject_cast<FileTableView*>(view->contentView()); }
  QPoint rowCenter(const QString& name) const {
    const QList<Entry>& rows = view->state().entries();
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i].name == name)
        return table()->visualRect(table()->model()->index(i, BrowserState::NameColumn)).center();
    return {};
  }
  std::unique_ptr<BrowserView> view;
};

// A drag with the left button from `from` of `source` to `to` of `target`: press, a move past
// the drag distance starts the drag, then (inside the drag's own event loop) moves over the
// target, `over` once the target shows the hover, and the release.
void drag(QWidget* source, QPoint from, QWidget* target, QPoint to,
          const std::function<bool()>& hovering, const std::function<void()>& over = {}) {
  QTest::mousePress(source, Qt::LeftButton, {}, from);
  bool hovered = false;
  QTimer::singleShot(100, target, [&, target, to] {
    QTest::mouseMove(target, to - QPoint(0, 2));
    QTest::mouseMove(target, to);
    hovered = QTest::qWaitFor(hovering, 30000);
    if (hovered && over) over();
    QTest::mouseRelease(target, Qt::LeftButton, {}, to);
  });
  QTest::mouseMove(source, from + QPoint(QApplication::startDragDistance() + 8, 0));
  QTest::mouseMove(source, from + QPoint(QApplication::startDragDistance() + 12, 0));
  QVERIFY2(QTest::qWaitFor([&] { return hovered; }, 30000), "the drag never reached the target");
}

// The spring-loading wait of a view, ended by the test instead of 2 seconds passing.
struct HandWait {
  int starts = 0;
  int ms = 0;
  std::function<void()> fire;
  bool armed() const { return bool(fire); }
  void end() {
    if (auto run = std::exchange(fire, nullptr)) run();
  }
};

class HandTimer : public SpringTimer {
 public:
  explicit HandTimer(std::shared_ptr<HandWait> wait) : m_wait(std::move(wait)) {}
  void start(int ms, std::function<void()> fire) override {
    ++m_wait->starts;
    m_wait->ms = ms;
    m_wait->fire = std::move(fire);
  }
  void stop() override { m_wait->fire = nullptr; }

 private:
  std::shared_ptr<HandWait> m_wait;
};

// A drag with the left button from `from` of `source`: `held` runs inside the drag's own event
// loop and sets where the button is released.
void dragHeld(QWidget* source, QPoint from, const std::function<void(QPoint& release)>& held) {
  QTest::mousePress(source, Qt::LeftButton, {}, from);
  bool released = false;
  QTimer::singleShot(100, source, [&, source] {
    QPoint at = from;
    held(at);
    QTest::mouseRelease(source, Qt::LeftButton, {}, at);
    released = true;
  });
  QTest::mouseMove(source, from + QPoint(QApplication::startDragDistance() + 8, 0));
  QTest::mouseMove(source, from + QPoint(QApplication::startDragDistance() + 12, 0));
  QVERIFY2(QTest::qWaitFor([&] { return released; }, 60000), "the drag never ended");
}

}  // namespace

class BrowserDesktopTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  // Press on a file row and drag it onto a folder row: it moves into that folder.
  void dragRowOntoFolderRow() {
    RealEngine engine;
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("report.txt")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Archive")));
    BrowserParts t;
    Window w(t, dir.path(), QRect(20, 20, 800, 500));
    QVERIFY(w.loaded());
    FileTableView* table = w.table();
    drag(table->viewport(), w.rowCenter(QStringLiteral("report.txt")), table->viewport(),
         w.rowCenter(QStringLiteral("Archive")),
         [&] { return table->dropTargetPath() == dir.filePath(QStringLiteral("Archive")); });
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("Archive/report.txt"))),
                             60000);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("report.txt"))));
  }

  // A file row held over a folder row of the list: the folder row lights up and its wait starts;
  // over a file row nothing lights and the wait stops; leaving the list (onto its header) stops
  // it, coming back starts a new one; once the wait ends the folder opens with the drag going on
  // inside it, and the row dropped on a folder there moves into that folder. A drop stops the
  // wait: the folder it went into doesn't open.
  void listFolderRowsSpringOpen() {
    RealEngine engine;
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("report.txt")));
    writeFile(dir.filePath(QStringLiteral("notes.txt")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Archive/Inner")));
    BrowserParts t;
    Window w(t, dir.path(), QRect(20, 20, 800, 500));
    QVERIFY(w.loaded());
    BrowserState& s = w.view->state();
    FileTableView* table = w.table();
    QWidget* vp = table->viewport();
    auto wait = std::make_shared<HandWait>();
    table->spring().setTimer(std::make_unique<HandTimer>(wait));
    const QString archive = dir.filePath(QStringLiteral("Archive"));
    const QString inner = dir.filePath(QStringLiteral("Archive/Inner"));
    auto over = [&](QWidget* widget, QPoint at, const std::optional<QString>& lit) {
      QTest::mouseMove(widget, at - QPoint(0, 2));
      QTest::mouseMove(widget, at);
      return QTest::qWaitFor([&] { return table->dropTargetPath() == lit; }, 30000);
    };

    dragHeld(vp, w.rowCenter(QStringLiteral("report.txt")), [&](QPoint& release) {
      const QPoint folder = w.rowCenter(QStringLiteral("Archive"));
      release = folder;
      QVERIFY(over(vp, folder, archive));
      QCOMPARE(wait->starts, 1);
      QCOMPARE(wait->ms, FolderSpring::kDelayMs);
      QVERIFY(wait->armed());
      // A file row never lights up; the wait stops.
      QVERIFY(over(vp, w.rowCenter(QStringLiteral("notes.txt")), std::nullopt));
      QVERIFY(!wait->armed());
      // Back on the folder: a new wait of its own.
      QVERIFY(over(vp, folder, archive));
      QCOMPARE(wait->starts, 2);
      // Out of the list and back.
      QHeaderView* header = table->horizontalHeader();
      QVERIFY(over(header, header->rect().center(), std::nullopt));
      QVERIFY(!wait->armed());
      QVERIFY(over(vp, folder, archive));
      QCOMPARE(wait->starts, 3);
      // The wait ends: the folder opens under the drag.
      wait->end();
      QVERIFY(QTest::qWaitFor(
          [&] {
            return s.path() == archive && s.listing() && !s.loading() && s.entries().size() == 1;
          },
          30000));
      QCOMPARE(table->dropTargetPath(), std::nullopt);
      release = w.rowCenter(QStringLiteral("Inner")) + QPoint(0, 1);
      QVERIFY(over(vp, release, inner));
    });
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(inner + QStringLiteral("/report.txt")), 60000);
    QVERIFY(!wait->armed());  // the drop stopped the inner folder's wait
    QCOMPARE(s.path(), archive);

    // A drop on a folder row stops its wait: the row moves in, the folder stays shut.
    s.goBack();
    QTRY_VERIFY_WITH_TIMEOUT(s.path() == dir.path() && !s.loading() && s.entries().size() == 2,
                             60000);
    const int before = wait->starts;
    dragHeld(vp, w.rowCenter(QStringLiteral("notes.txt")), [&](QPoint& release) {
      release = w.rowCenter(QStringLiteral("Archive"));
      QVERIFY(over(vp, release, archive));
    });
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(archive + QStringLiteral("/notes.txt")), 60000);
    QCOMPARE(wait->starts, before + 1);
    QVERIFY(!wait->armed());
    QCOMPARE(table->dropTargetPath(), std::nullopt);
    QCOMPARE(s.path(), dir.path());
  }

  // A row of one browser window dragged onto a folder row of another moves there.
  void dragBetweenTwoBrowsers() {
    RealEngine engine;
    QTemporaryDir a, b;
    writeFile(a.filePath(QStringLiteral("photo.png")));
    QVERIFY(QDir(b.path()).mkpath(QStringLiteral("Inbox")));
    BrowserParts t;
    Window left(t, a.path(), QRect(10, 30, 480, 600));
    QVERIFY(left.loaded());
    Window right(t, b.path(), QRect(530, 30, 480, 600));
    QVERIFY(right.loaded());
    QVERIFY(QTest::qWaitForWindowExposed(right.view.get()));
    FileTableView* target = right.table();
    drag(left.table()->viewport(), left.rowCenter(QStringLiteral("photo.png")), target->viewport(),
         right.rowCenter(QStringLiteral("Inbox")),
         [&] { return target->dropTargetPath() == b.filePath(QStringLiteral("Inbox")); });
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(b.filePath(QStringLiteral("Inbox/photo.png"))), 60000);
    QVERIFY(!QFile::exists(a.filePath(QStringLiteral("photo.png"))));
  }

  // Files dragged in from elsewhere carry their links and a text: the whole browser lights up,
  // drawn above the list, and the drop uploads them into the folder shown.
  void filesDraggedInLightUpAndUpload() {
    RealEngine engine;
    QTemporaryDir shown, elsewhere;
    writeFile(shown.filePath(QStringLiteral("existing.txt")));
    writeFile(elsewhere.filePath(QStringLiteral("dropped.txt")), "dropped");
    BrowserParts t;
    Window w(t, shown.path(), QRect(20, 20, 800, 500));
    QVERIFY(w.loaded());
    // The other program: a widget that drags the file's link with its path as text.
    QWidget other;
    other.setGeometry(850, 20, 150, 150);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QWidget* list = w.table()->viewport();
    const QPoint background(list->width() / 2, list->height() - 20);
    QColor drawn;
    QTimer::singleShot(100, list, [&] {
      QTest::mouseMove(list, background - QPoint(0, 2));
      QTest::mouseMove(list, background);
      if (QTest::qWaitFor([&] { return w.view->state().dropTargeted(); }, 30000)) {
        QTest::qWait(50);  // the highlight paints with the next frame
        const QImage picture = w.view->grab().toImage();
        drawn = picture.pixelColor(4, w.view->height() / 2);
      }
      QTest::mouseRelease(list, Qt::LeftButton, {}, background);
    });
    auto* data = new QMimeData;
    const QUrl file = QUrl::fromLocalFile(elsewhere.filePath(QStringLiteral("dropped.txt")));
    data->setUrls({file});
    data->setText(file.toLocalFile());
    QTest::mousePress(&other, Qt::LeftButton, {}, QPoint(10, 10));
    auto* gesture = new QDrag(&other);
    gesture->setMimeData(data);
    gesture->exec(Qt::CopyAction);
    QTest::mouseRelease(&other, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(drawn, w.view->palette().color(QPalette::Highlight));
    QVERIFY(!w.view->state().dropTargeted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(shown.filePath(QStringLiteral("dropped.txt"))), 60000);
  }

  // Delete asks to delete, Backspace goes back, F2 renames, Home and End select the first and
  // last rows, Esc clears the filter.
  void keys() {
    RealEngine engine;
    QTemporaryDir dir;
    for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt"})
      writeFile(dir.filePath(QString::fromLatin1(name)));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    BrowserParts t;
    Window w(t, dir.path(), QRect(20, 20, 800, 500));
    QVERIFY(w.loaded());
    BrowserState& s = w.view->state();
    FileTableView* table = w.table();
    table->setFocus();

    QTest::keyClick(table, Qt::Key_End);
    QCOMPARE(s.selectedEntries().size(), 1);
    QCOMPARE(s.selectedEntries().first().name, s.entries().last().name);
    QTest::keyClick(table, Qt::Key_Home);
    QCOMPARE(s.selectedEntries().first().name, QStringLiteral("sub"));

    QTest::keyClick(table, Qt::Key_End);
    QTest::keyClick(table, Qt::Key_F2);
    TextPrompt* prompt = nullptr;
    QTRY_VERIFY((prompt = w.view->findChild<TextPrompt*>()) && prompt->isVisible());
    QCOMPARE(prompt->field()->text(), QStringLiteral("gamma.txt"));
    prompt->reject();
    QTRY_VERIFY(!s.sheets().renaming());

    table->setFocus();
    QTest::keyClick(table, Qt::Key_Delete);
    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = w.view->findChild<QMessageBox*>()) && box->isVisible());
    QCOMPARE(box->text(), QStringLiteral("Delete \u201Cgamma.txt\u201D?"));
    box->reject();
    QTRY_VERIFY(s.sheets().confirmDelete().isEmpty());
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("gamma.txt"))));

    QLineEdit* filter = qobject_cast<BrowserToolbar*>(w.view->toolbar())->filterField();
    QTest::keyClicks(filter, QStringLiteral("al"));
    QCOMPARE(s.arrangement().filter(), QStringLiteral("al"));
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Escape);
    QCOMPARE(s.arrangement().filter(), QString());
    QCOMPARE(filter->text(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!s.arrangement().arranging(), 60000);

    s.open(s.entries().first());  // into "sub"
    QTRY_VERIFY_WITH_TIMEOUT(s.path().endsWith(QStringLiteral("/sub")) && !s.loading(), 60000);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Backspace);
    QCOMPARE(s.path(), dir.path());
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("sub"))));
  }

  // The main window's title carries the connection's name and the browser's subtitle.
  void windowTitle() {
    RealEngine engine;
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("one.txt")));
    writeFile(dir.filePath(QStringLiteral("two.txt")));
    writeFile(dir.filePath(QStringLiteral(".hidden")));
    Places::setStart(dir.path(), QStringLiteral("local"));
    VantrelFSApp::Options options;
    options.trayAvailable = false;
    options.state.loginAgent = std::make_unique<ScriptedLoginAgent>();
    VantrelFSApp app(std::move(options));
    MainWindow* window = app.openMainWindow();
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(),
                              QStringLiteral("This Computer \u2014 2 items, 1 hidden"), 60000);
  }

  // A deep path: crumbs that don't fit are cut with "…", never clipped mid-word; their titles
  // stay whole.
  void deepPathElides() {
    RealEngine engine;
    QTemporaryDir dir;
    const QString deep = dir.filePath(
        QStringLiteral("Harbour Authority/Quarterly Reports 2026/Operations and Maintenance/"
                       "Berth Allocation Studies/Northern Quay Extension"));
    QVERIFY(QDir().mkpath(deep));
    BrowserParts t;
    Window w(t, deep, QRect(20, 20, 640, 400));
    QVERIFY(w.loaded());
    auto* bar = w.view->findChild<PathBar*>();
    QTRY_VERIFY(bar->isVisible());
    bool elided = false;
    for (QToolButton* b : bar->crumbButtons()) {
      auto* crumb = static_cast<CrumbButton*>(b);
      const QString shown = crumb->shownText();
      QVERIFY2(shown == crumb->text() || shown.endsWith(QChar(0x2026)), qPrintable(shown));
      QVERIFY(crumb->fontMetrics().horizontalAdvance(shown) <= crumb->width());
      QVERIFY(QDir::cleanPath(deep).contains(crumb->text()));
      elided |= shown != crumb->text();
    }
    QVERIFY(elided);
    QCOMPARE(bar->crumbButtons().last()->text(), QStringLiteral("Northern Quay Extension"));
  }

  // On a 1024×768 screen the preview window, the settings and the help window open inside the
  // screen's available area, their content included.
  void windowsFitTheScreen() {
    FakeEngine fake({{"methods", Json::object()}});
    TestState t;
    PreviewSession session(t.state->engine(), QStringLiteral("local"));
    PreviewPanel preview(session, [] { return QList<Entry>{}; });
    SettingsWindow settings(t.state->connections(), t.state->settingsService(), Updater::shared());
    HelpWindow help;
    for (QWidget* w : std::initializer_list<QWidget*>{&preview, &settings, &help}) {
      w->show();
      QVERIFY(QTest::qWaitForWindowExposed(w));
      const QRect room = w->screen()->availableGeometry();
      QCOMPARE(w->screen()->geometry().size(), QSize(1024, 768));
      QVERIFY2(room.contains(w->frameGeometry()), qPrintable(w->windowTitle()));
      QVERIFY2(w->minimumSizeHint().width() <= room.width() &&
                   w->minimumSizeHint().height() <= room.height(),
               qPrintable(w->windowTitle()));
      w->close();
    }
  }
};

VIRTUAL_DISPLAY_MAIN(BrowserDesktopTest, 1024, 768)
#include "BrowserDesktopTest.moc"
