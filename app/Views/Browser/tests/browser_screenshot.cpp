// browser_screenshot <folder>: saves the browser's pictures, each a grab of the window as the
// user sees it once the engine has answered. The scenes come from the environment:
//   BROWSER_LOCAL_DIR    a folder of this computer with five entries, two of them hidden
//                        → browser-local.png, and browser-goto.png (the go-to sheet over it,
//                        typed "<folder>/Designs/")
//   BROWSER_EMPTY_DIR    an empty folder → browser-empty.png
//   BROWSER_MISSING_DIR  a folder that doesn't exist → browser-error.png (the banner)
//   BROWSER_DENIED       a connection id whose keys can't list buckets; its two remembered
//                        buckets are BROWSER_BUCKETS (comma-separated) → browser-bucket-picker.png
// With BROWSER_LOCAL_DIR the local scene also gives browser-drag.png: its file "notes.txt"
// dragged with the mouse over the folder row "Designs" (highlighted), taken during the drag,
// which is then cancelled. BROWSER_DEEP_DIR, a folder deep in this computer's tree, gives
// browser-deep-path.png: the path bar of a narrow window, its crumbs cut with "…".
// BROWSER_MODES_DIR, a folder of pictures, gives the view modes' pictures (see
// scripts/screenshots.d/browser.sh), among them columns-preview-after-reload.png (the preview
// column after Reload) and columns-spring-drop.png (a drag held over a folder row of the columns
// until it sprang open, then over a row of the new column, lit up).
#include <QAction>
#include <QApplication>
#include <QToolButton>
#include <QDir>
#include <QToolBar>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "testsupport/TestServices.h"
#include "Browser/BrowserState.h"
#include "Browser/GoToFolder.h"
#include "Browser/Places.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Browser/ColumnList.h"
#include "Views/Browser/ColumnsView.h"
#include "Views/Browser/FileTableView.h"
#include "Browser/Thumbnails.h"
#include "Views/Browser/GoToFolderView.h"
#include "Views/Browser/IconGridView.h"
#include "Views/Browser/PathBar.h"
#include "Views/Shell/Areas.h"

using namespace vfsapp;

namespace {

bool waitFor(const std::function<bool()>& done, int limitMs = 60000) {
  QEventLoop loop;
  QTimer poll;
  QTimer limit;
  bool ok = done();
  if (ok) return true;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) {
      ok = true;
      loop.quit();
    }
  });
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  poll.start(50);
  limit.start(limitMs);
  loop.exec();
  return ok;
}

void settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool save(const QPixmap& picture, const QString& file) {
  const bool ok = !picture.isNull() && picture.save(file);
  std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "saved" : "couldn't save", qPrintable(file));
  return ok;
}

ConnectionItem connection(const QString& id, const QString& name, const QString& backend) {
  ConnectionItem c;
  c.id = id;
  c.name = name;
  c.source = id == QLatin1String("local") ? QStringLiteral("local") : QStringLiteral("rclone");
  c.backend = backend;
  c.supported = true;
  return c;
}

// A mouse event of the left button at `pos` of `widget`, delivered as the window system does
// (the drag's own event filter sees it first).
void mouse(QEvent::Type type, QWidget* widget, QPoint pos, Qt::MouseButtons held) {
  QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// One browser in a window of the application's size, started in `start`.
struct Scene {
  Scene(test::BrowserParts& state, const ConnectionItem& conn, const QString& start) {
    Places::setStart(start, conn.id);
    window.setWindowTitle(QStringLiteral("VantrelFS"));
    window.resize(980, 600);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    view = new BrowserView(state.services(), conn, applicationAreas(), &window);
    layout->addWidget(view);
    window.show();
  }
  bool loaded() {
    return waitFor([this] {
      return !view->state().loading() && (view->state().listing() || view->state().error());
    });
  }
  QWidget window;
  BrowserView* view = nullptr;
};

// Drags "notes.txt" over the folder row "Designs" and takes the picture while it hovers there;
// Esc then cancels the drag.
bool dragPicture(Scene& scene, const QString& file) {
  auto* table = qobject_cast<FileTableView*>(scene.view->contentView());
  const QList<Entry>& rows = scene.view->state().entries();
  auto center = [&](const QString& name) {
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i].name == name)
        return table->visualRect(table->model()->index(i, BrowserState::NameColumn)).center();
    return QPoint();
  };
  const QPoint from = center(QStringLiteral("notes.txt"));
  const QPoint to = center(QStringLiteral("Designs"));
  if (from.isNull() || to.isNull()) return false;
  QWidget* list = table->viewport();
  bool saved = false;
  QTimer::singleShot(200, list, [&] {
    mouse(QEvent::MouseMove, list, to + QPoint(30, 3), Qt::LeftButton);
    mouse(QEvent::MouseMove, list, to + QPoint(30, 0), Qt::LeftButton);
    if (waitFor([&] { return table->dropTargetPath().has_value(); }, 20000)) {
      settle(300);
      saved = save(scene.window.grab(), file);
    }
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(list, &escape);
  });
  mouse(QEvent::MouseButtonPress, list, from, Qt::LeftButton);
  mouse(QEvent::MouseMove, list, from + QPoint(20, 0), Qt::LeftButton);
  mouse(QEvent::MouseMove, list, from + QPoint(40, 0), Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, list, from + QPoint(40, 0), Qt::NoButton);
  return saved;
}

// In the columns at `dir`: "notes.txt" dragged onto the folder row "Holidays", held there until
// the folder springs open as a new column, then over that column's row "2026"; the picture is
// taken while the row is lit, and Esc then cancels the drag.
bool columnsSpringPicture(Scene& scene, const QString& dir, const QString& file) {
  auto* columns = qobject_cast<ColumnsView*>(scene.view->contentView());
  ColumnList* list = columns ? columns->column(dir) : nullptr;
  if (!list) return false;
  auto centre = [](ColumnList* column, const QString& path) {
    const auto row = column->rows().rowOf(path);
    return row ? column->visualRect(column->model()->index(*row, 0)).center() : QPoint();
  };
  const QString holidays = dir + QStringLiteral("/Holidays");
  const QPoint from = centre(list, dir + QStringLiteral("/notes.txt"));
  const QPoint to = centre(list, holidays);
  if (from.isNull() || to.isNull()) return false;
  QWidget* rows = list->viewport();
  bool saved = false;
  QTimer::singleShot(200, scene.view, [&] {
    mouse(QEvent::MouseMove, rows, to + QPoint(3, 3), Qt::LeftButton);
    mouse(QEvent::MouseMove, rows, to, Qt::LeftButton);
    ColumnList* opened = nullptr;
    if (waitFor([&] {
          opened = columns->column(holidays);
          return opened && opened->isVisible() && opened->model()->rowCount() == 2;
        })) {
      settle(300);
      QWidget* inner = opened->viewport();
      const QPoint over = centre(opened, holidays + QStringLiteral("/2026"));
      mouse(QEvent::MouseMove, inner, over + QPoint(3, 3), Qt::LeftButton);
      mouse(QEvent::MouseMove, inner, over, Qt::LeftButton);
      if (waitFor([&] { return opened->dropTargetPath().has_value(); }, 20000)) {
        settle(300);
        saved = save(scene.window.grab(), file);
      }
    }
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(scene.view, &escape);
  });
  mouse(QEvent::MouseButtonPress, rows, from, Qt::LeftButton);
  mouse(QEvent::MouseMove, rows, from + QPoint(0, 20), Qt::LeftButton);
  mouse(QEvent::MouseMove, rows, from + QPoint(0, 40), Qt::LeftButton);
  return saved;
}

// The view modes over a folder of pictures, a PDF and folders: the icon grid with its pictures,
// a drag over a folder cell, the gallery on a picture, and three columns deep with a preview.
bool modePictures(Scene& scene, const QString& dir, const QDir& out) {
  BrowserState& s = scene.view->state();
  bool ok = true;
  auto quiet = [&] {
    // Every cell on screen has its picture (or its icon) once the loads have settled.
    settle(600);
    waitFor([&] {
      return s.services().thumbnails.running() == 0 && s.services().thumbnails.waiting() == 0;
    });
    settle(600);
  };
  s.arrangement().setViewMode(ViewMode::Icons);
  auto* grid = qobject_cast<IconGridView*>(scene.view->contentView());
  ok &= grid != nullptr;
  if (!grid) return false;
  quiet();
  ok &= save(scene.window.grab(), out.filePath(QStringLiteral("icons-mixed.png")));

  // A picture dragged over the folder "Holidays".
  auto centre = [&](const QString& name) {
    const QList<Entry>& rows = s.entries();
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i].name == name) return grid->visualRect(grid->model()->index(i, 0)).center();
    return QPoint();
  };
  const QPoint from = centre(QStringLiteral("harbour.jpg"));
  const QPoint to = centre(QStringLiteral("Holidays"));
  QWidget* cells = grid->viewport();
  bool dragged = false;
  if (!from.isNull() && !to.isNull()) {
    QTimer::singleShot(200, cells, [&] {
      mouse(QEvent::MouseMove, cells, to + QPoint(3, 3), Qt::LeftButton);
      mouse(QEvent::MouseMove, cells, to, Qt::LeftButton);
      if (waitFor([&] { return grid->dropTargetPath().has_value(); }, 20000)) {
        settle(300);
        dragged =
            save(scene.window.grab(), out.filePath(QStringLiteral("icons-drop-highlight.png")));
      }
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(cells, &escape);
    });
    mouse(QEvent::MouseButtonPress, cells, from, Qt::LeftButton);
    mouse(QEvent::MouseMove, cells, from + QPoint(20, 0), Qt::LeftButton);
    mouse(QEvent::MouseMove, cells, from + QPoint(40, 0), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, cells, from + QPoint(40, 0), Qt::NoButton);
  }
  ok &= dragged;

  s.arrangement().setViewMode(ViewMode::Gallery);
  for (const Entry& e : s.entries())
    if (e.name == QLatin1String("harbour.jpg")) s.setSelection({e.path});
  quiet();
  ok &= save(scene.window.grab(), out.filePath(QStringLiteral("gallery-image.png")));

  // Columns: Holidays, then 2026 inside it, then a picture of it selected.
  s.setSelection({});
  s.arrangement().setViewMode(ViewMode::Columns);
  const QString holidays = dir + QStringLiteral("/Holidays");
  s.navigate(holidays, true, true);
  ok &= scene.loaded();
  s.navigate(holidays + QStringLiteral("/2026"), true, true);
  ok &= scene.loaded();
  s.setSelection({holidays + QStringLiteral("/2026/beach.png")});
  quiet();
  ok &= save(scene.window.grab(), out.filePath(QStringLiteral("columns-3-deep.png")));

  // Reload (Ctrl+R): the preview column stays in the row, whole and in view.
  for (QAction* a : scene.view->toolbar()->actions())
    if (a->text() == QLatin1String("Reload")) a->trigger();
  ok &= scene.loaded();
  quiet();
  ok &= save(scene.window.grab(), out.filePath(QStringLiteral("columns-preview-after-reload.png")));

  // "notes.txt" dragged from the one column of Pictures and held over "Holidays": it springs open
  // as a new column, and the drag goes on over its row "2026", lit up.
  s.navigate(dir, true);
  ok &= scene.loaded();
  quiet();
  ok &= columnsSpringPicture(scene, dir, out.filePath(QStringLiteral("columns-spring-drop.png")));
  s.arrangement().setViewMode(ViewMode::List);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: browser_screenshot <folder>\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("VANTRELFS_BIN"))
    qputenv("VANTRELFS_BIN", VANTRELFS_BUILD_ENGINE);
  const QDir out(QString::fromLocal8Bit(argv[1]));
  test::BrowserParts state;
  bool ok = true;

  if (const QString dir = qEnvironmentVariable("BROWSER_LOCAL_DIR"); !dir.isEmpty()) {
    Scene scene(state,
                connection(QStringLiteral("local"), QStringLiteral("This Computer"),
                           QStringLiteral("local")),
                dir);
    ok &= scene.loaded() &&
          waitFor([&] { return scene.view->state().folder().available().has_value(); });
    settle(300);
    ok &= save(scene.window.grab(), out.filePath(QStringLiteral("browser-local.png")));

    // The go-to sheet over the browser, as a sheet hangs from the top of its window.
    scene.view->state().sheets().setGoTo(QString());
    GoToFolderView* sheet = nullptr;
    ok &= waitFor(
        [&] { return (sheet = scene.view->findChild<GoToFolderView*>()) && sheet->isVisible(); });
    if (sheet) {
      const QString typed = dir + QStringLiteral("/Designs/");
      sheet->field()->setText(typed);
      sheet->model().setText(typed);
      ok &= waitFor([&] { return !sheet->model().suggestions().isEmpty(); });
      settle(300);
      QPixmap picture = scene.window.grab();
      const QPixmap top = sheet->grab();
      QPainter p(&picture);
      const QPoint at((picture.width() - top.width()) / 2, 0);
      p.fillRect(picture.rect(), QColor(0, 0, 0, 40));
      p.drawPixmap(at, top);
      p.setPen(QColor(0, 0, 0, 60));
      p.drawRect(QRect(at, top.size()).adjusted(0, -1, -1, -1));
      p.end();
      ok &= save(picture, out.filePath(QStringLiteral("browser-goto.png")));
      sheet->reject();
    }
    ok &= dragPicture(scene, out.filePath(QStringLiteral("browser-drag.png")));
  }

  if (const QString dir = qEnvironmentVariable("BROWSER_DEEP_DIR"); !dir.isEmpty()) {
    Scene scene(state,
                connection(QStringLiteral("local"), QStringLiteral("This Computer"),
                           QStringLiteral("local")),
                dir);
    scene.window.resize(720, 420);
    ok &= scene.loaded();
    settle(300);
    ok &= save(scene.window.grab(), out.filePath(QStringLiteral("browser-deep-path.png")));
  }

  if (const QString dir = qEnvironmentVariable("BROWSER_EMPTY_DIR"); !dir.isEmpty()) {
    Scene scene(state,
                connection(QStringLiteral("local"), QStringLiteral("This Computer"),
                           QStringLiteral("local")),
                dir);
    ok &= scene.loaded();
    settle(300);
    ok &= save(scene.window.grab(), out.filePath(QStringLiteral("browser-empty.png")));
  }

  if (const QString dir = qEnvironmentVariable("BROWSER_MISSING_DIR"); !dir.isEmpty()) {
    Scene scene(state,
                connection(QStringLiteral("local"), QStringLiteral("This Computer"),
                           QStringLiteral("local")),
                dir);
    ok &= scene.loaded() && scene.view->state().error().has_value();
    settle(300);
    ok &= save(scene.window.grab(), out.filePath(QStringLiteral("browser-error.png")));
  }

  if (const QString id = qEnvironmentVariable("BROWSER_DENIED"); !id.isEmpty()) {
    const QStringList buckets =
        qEnvironmentVariable("BROWSER_BUCKETS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (auto it = buckets.rbegin(); it != buckets.rend(); ++it) Places::remember(*it, id);
    Scene scene(state,
                connection(id, id.mid(id.indexOf(QLatin1Char(':')) + 1), QStringLiteral("s3")),
                QString());
    ok &= scene.loaded() && waitFor([&] { return scene.view->state().folder().bucketsDenied(); });
    settle(300);
    ok &= save(scene.window.grab(), out.filePath(QStringLiteral("browser-bucket-picker.png")));
  }
  if (const QString dir = qEnvironmentVariable("BROWSER_MODES_DIR"); !dir.isEmpty()) {
    Scene scene(state,
                connection(QStringLiteral("local"), QStringLiteral("This Computer"),
                           QStringLiteral("local")),
                dir);
    ok &= scene.loaded();
    ok &= modePictures(scene, dir, out);
  }
  // A window 1,280 pixels wide on a folder five deep of a connection: every crumb whole.
  if (const QString where = qEnvironmentVariable("BROWSER_WIDE"); !where.isEmpty()) {
    const qsizetype colon = where.indexOf(QLatin1Char(':'), 7);  // "rclone:<name>:<path>"
    const QString id = where.left(colon), path = where.mid(colon + 1);
    Scene scene(state, connection(id, id.mid(7), QStringLiteral("alias")), path);
    scene.window.resize(1280, 600);
    ok &= scene.loaded() && !scene.view->state().error();
    settle(300);
    const PathBar* bar = scene.view->findChild<PathBar*>();
    ok &= bar && bar->crumbButtons().size() == 5;
    if (bar)
      for (QToolButton* b : QList<QToolButton*>{bar->rootButton()} + bar->crumbButtons())
        if (static_cast<CrumbButton*>(b)->shownText() != b->text()) {
          std::fprintf(stderr, "pathbar-wide: the crumb %s is cut\n", qPrintable(b->text()));
          ok = false;
        }
    ok &= save(scene.window.grab(), out.filePath(QStringLiteral("pathbar-wide.png")));
  }

  // The icons of a folder with a TIFF and a WebP picture beside a JPEG, each with its thumbnail.
  if (const QString dir = qEnvironmentVariable("BROWSER_FORMATS_DIR"); !dir.isEmpty()) {
    Scene scene(state,
                connection(QStringLiteral("local"), QStringLiteral("This Computer"),
                           QStringLiteral("local")),
                dir);
    ok &= scene.loaded();
    BrowserState& s = scene.view->state();
    s.arrangement().setViewMode(ViewMode::Icons);
    settle(600);
    ok &= waitFor([&] {
      return s.services().thumbnails.running() == 0 && s.services().thumbnails.waiting() == 0;
    });
    settle(600);
    ok &= save(scene.window.grab(), out.filePath(QStringLiteral("icons-tiff-webp.png")));
  }
  return ok ? 0 : 1;
}
