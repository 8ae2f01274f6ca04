// Files dragged in from another program (a process of its own on the same display, offering a
// move or a copy) are uploaded, and the program is told the drop was a copy: a program that
// deletes its originals after a move would otherwise remove them while the upload may still fail.
//
// The other program is this test run again with kDragTo set: it offers the files' links for a move
// or a copy (a move first, as a file manager does), moves the pointer to a point of the screen,
// says "over" on its output, lets go when a line arrives on its input and prints the action the
// drop reported: "move", "copy" or "ignore".
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

#include "Browser/BrowserState.h"
#include "Browser/Places.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Browser/FileTableView.h"
#include "Views/Browser/tests/VirtualDisplay.h"
#include "Views/Shell/Areas.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"
#include "testsupport/ViewTestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// "<x>\n<y>\n<file>": where on the screen the other program drags which file.
constexpr const char* kDragTo = "VANTRELFS_TEST_DRAG_TO";

int dragAsAnotherProgram(int argc, char** argv, const char* where) {
  QApplication app(argc, argv);
  const QStringList parts = QString::fromLocal8Bit(where).split(QLatin1Char('\n'));
  if (parts.size() < 3) return 2;
  const QPoint target(parts[0].toInt(), parts[1].toInt());
  QList<QUrl> files;
  for (const QString& path : parts.mid(2)) files << QUrl::fromLocalFile(path);

  QWidget window;
  window.setWindowTitle(QStringLiteral("Outside"));
  window.setGeometry(1100, 20, 150, 150);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 3;

  // The first line lets go; the end of the input ends the program. It stays until then, as the
  // files' owner, because the drop's receiver reads them after the drag has ended here.
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  bool released = false;
  QObject::connect(&input, &QSocketNotifier::activated, &window, [&] {
    char line[64];
    if (read(STDIN_FILENO, line, sizeof line) <= 0) {
      input.setEnabled(false);
      app.quit();
      return;
    }
    if (released) return;
    released = true;
    const QPoint at = window.mapFromGlobal(target);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, at);
  });
  QTimer::singleShot(100, &window, [&] {
    const QPoint at = window.mapFromGlobal(target);
    QTest::mouseMove(&window, at - QPoint(0, 2));
    QTest::mouseMove(&window, at);
    std::printf("over\n");
    std::fflush(stdout);
  });
  auto* data = new QMimeData;
  data->setUrls(files);
  QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(10, 10));
  auto* drag = new QDrag(&window);
  drag->setMimeData(data);
  const Qt::DropAction action = drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
  std::printf("%s\n", action == Qt::MoveAction   ? "move"
                      : action == Qt::CopyAction ? "copy"
                                                 : "ignore");
  std::fflush(stdout);
  if (input.isEnabled()) app.exec();
  return 0;
}

}  // namespace

class OutsideDragTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    pinEnvironment();
    QVERIFY2(qgetenv("QT_QPA_PLATFORM") == "xcb", "the virtual display didn't start");
  }

  void filesFromAnotherProgramAreCopied_data() {
    QTest::addColumn<QString>("onto");  // the row dropped on; empty: the list's empty area
    QTest::addColumn<QString>("arrives");
    QTest::newRow("empty area") << QString() << QStringLiteral("dropped.txt");
    QTest::newRow("folder row") << QStringLiteral("inbox") << QStringLiteral("inbox/dropped.txt");
  }

  void filesFromAnotherProgramAreCopied() {
    QFETCH(QString, onto);
    QFETCH(QString, arrives);
    RealEngine engine;
    QTemporaryDir shown, elsewhere;
    writeFile(shown.filePath(QStringLiteral("existing.txt")));
    QVERIFY(QDir(shown.path()).mkdir(QStringLiteral("inbox")));
    const QString original = elsewhere.filePath(QStringLiteral("dropped.txt"));
    writeFile(original, "dropped");
    BrowserParts t;
    Places::setStart(shown.path(), QStringLiteral("local"));
    BrowserView view(t.services(), thisComputer(), applicationAreas());
    view.setGeometry(20, 20, 800, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(
        QTest::qWaitFor([&] { return view.state().listing() && !view.state().loading(); }, 60000));
    auto* table = qobject_cast<FileTableView*>(view.contentView());
    QVERIFY(table);
    QWidget* list = table->viewport();
    QPoint at(list->width() / 2, list->height() - 20);
    if (!onto.isEmpty()) {
      const QList<Entry>& rows = view.state().entries();
      for (int i = 0; i < rows.size(); ++i)
        if (rows[i].name == onto)
          at = table->visualRect(table->model()->index(i, BrowserState::NameColumn)).center();
    }
    const QPoint global = list->mapToGlobal(at);

    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kDragTo),
               QStringLiteral("%1\n%2\n%3").arg(global.x()).arg(global.y()).arg(original));
    other.setProcessEnvironment(env);
    other.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(other.waitForStarted(30000));
    QVERIFY(QTest::qWaitFor([&] { return other.canReadLine(); }, 30000));
    QCOMPARE(other.readLine().trimmed(), QByteArray("over"));
    // The browser shows where the files would go before the other program lets go.
    QVERIFY(QTest::qWaitFor(
        [&] {
          return onto.isEmpty() ? view.state().dropTargeted()
                                : table->dropTargetPath() == shown.filePath(onto);
        },
        30000));
    other.write("drop\n");
    QVERIFY(QTest::qWaitFor([&] { return other.canReadLine(); }, 30000));
    QCOMPARE(other.readLine().trimmed(), QByteArray("copy"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(shown.filePath(arrives)), 60000);
    QVERIFY(QFile::exists(original));
    other.closeWriteChannel();
    QVERIFY(QTest::qWaitFor([&] { return other.state() == QProcess::NotRunning; }, 30000));
    QCOMPARE(other.exitCode(), 0);
  }
};

int main(int argc, char** argv) {
  // The other program runs on the display its parent started.
  if (const char* where = std::getenv(kDragTo)) return dragAsAnotherProgram(argc, argv, where);
  VirtualDisplay display(1400, 800);
  if (!display.up()) {
    std::fprintf(stderr, "Xvfb didn't start (scripts/setup installs it)\n");
    return 1;
  }
  QApplication app(argc, argv);
  OutsideDragTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "OutsideDragTest.moc"
