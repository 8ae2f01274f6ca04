// icons_bench [folder]: the browser's pictures over a local folder of images (made here, 5,000 of
// them, when no folder is given): the longest main-thread stall while the icon grid scrolls from
// top to bottom as its pictures arrive, thumbnails drawn per second, the load average, and the
// resident memory after the gallery steps through 600 pictures (its 640-point pictures fill the
// cache), beside the memory before the first picture and what the allocator holds (in use, freed
// but kept, mapped on its own). Prints figures; fails (exit status 3) only when a worker outlives
// its owner at the end (QuitWarnings.h). Without the thumbnailer program (or when it draws
// nothing) the figures are of a grid without pictures, and the output says so first.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <malloc.h>
#include <functional>

#include "App/AppState.h"
#include "Browser/BrowserState.h"
#include "Browser/ThumbnailUpdater.h"
#include "Browser/ThumbnailWorker.h"
#include "Browser/Thumbnails.h"
#include "Disk/DiskScans.h"
#include "Heartbeat.h"
#include "QuitWarnings.h"
#include "Views/Browser/GalleryView.h"
#include "Views/Browser/IconGridView.h"
#include "Views/Browser/ModeParts.h"

using namespace vfsapp;

namespace {

bool waitUntil(const std::function<bool()>& done, int limitMs = 600000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

double rssMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
  return 0;
}

QString loadAverage() {
  QFile f(QStringLiteral("/proc/loadavg"));
  return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(' ', 0, 2)
                                     : QString();
}

void makeImages(const QString& dir, int count) {
  QImage image(1600, 1200, QImage::Format_RGB32);
  for (int i = 0; i < count; ++i) {
    image.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
    image.save(QStringLiteral("%1/img-%2.jpg").arg(dir).arg(i, 5, 10, QLatin1Char('0')), "JPG", 80);
  }
}

// What the allocator holds: in use, freed but kept (not given back to the system), and mapped
// on its own (large blocks, given back as they are freed).
void printHeap(const char* when) {
  const struct mallinfo2 heap = mallinfo2();
  std::printf("  heap %-38s %6.1f MiB in use, %6.1f MiB freed but kept, %6.1f MiB mapped\n", when,
              double(heap.uordblks) / 1048576.0, double(heap.fordblks) / 1048576.0,
              double(heap.hblkhd) / 1048576.0);
}

}  // namespace

int main(int argc, char** argv) {
  benchsupport::installQuitWarnings();
  QApplication app(argc, argv);
  if (qEnvironmentVariableIsEmpty("VANTRELFS_BIN")) qputenv("VANTRELFS_BIN", VANTRELFS_BIN);
  QTemporaryDir made;
  QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (folder.isEmpty()) {
    folder = made.path();
    std::printf("making 5,000 pictures of 1600 x 1200 in %s\n", qPrintable(folder));
    makeImages(folder, 5000);
  }
  if (!QFileInfo(ThumbnailWorker::program()).isExecutable())
    std::printf(
        "WITHOUT PICTURES: the thumbnailer program vantrelfs-thumbnailer isn't built or "
        "found (build its target, or set VANTRELFS_THUMBNAILER); the figures below are of "
        "a grid without pictures\n");
  AppState state;
  // The pictures and the disk scans, made beside the state as the shell makes them.
  Thumbnails pictures(state.engine());
  DiskScans scans;
  ConnectionItem local;
  local.id = QStringLiteral("local");
  local.name = QStringLiteral("This Computer");
  local.source = QStringLiteral("local");
  local.supported = true;
  BrowserState browser(
      BrowserServices{state.engine(), state.session(), state.browserTransfers(), pictures, scans},
      local);
  browser.navigate(QDir(folder).canonicalPath(), false);
  if (!waitUntil([&] {
        return browser.listing() && !browser.loading() && !browser.entries().isEmpty();
      })) {
    std::fprintf(stderr, "the folder didn't list\n");
    return 1;
  }
  Thumbnails& thumbs = pictures;
  benchsupport::Heartbeat stall;
  std::printf("listed, before any picture: resident memory %.1f MiB\n", rssMiB());
  printHeap("before any picture");

  // The icon grid scrolls a page at a time from top to bottom while pictures arrive.
  {
    IconGridView grid(browser);
    grid.resize(980, 640);
    grid.show();
    waitUntil([&] { return grid.isVisible(); });
    QScrollBar* bar = grid.verticalScrollBar();
    QElapsedTimer t;
    t.start();
    const qint64 drawnBefore = thumbs.drawn();
    stall.reset();
    while (bar->value() < bar->maximum()) {
      bar->setValue(bar->value() + bar->pageStep() / 2);
      QElapsedTimer step;
      step.start();
      while (step.elapsed() < 40) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    waitUntil([&] { return grid.pictures().pending() == 0; });
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    const qint64 drawn = thumbs.drawn() - drawnBefore;
    std::printf("icons, %lld entries; load average %s\n", qlonglong(browser.entries().size()),
                qPrintable(loadAverage()));
    std::printf("  longest main-thread stall while scrolling  %8.1f ms  (aim: under 50 ms)\n",
                stall.longestMs());
    std::printf("  thumbnails drawn                           %8lld in %.1f s: %.0f per second\n",
                qlonglong(drawn), seconds, drawn / seconds);
    if (drawn == 0)
      std::printf(
          "  WITHOUT PICTURES: no thumbnail was drawn (no thumbnailer program, or none of "
          "the folder's files is a picture); these figures are of a grid without pictures\n");
    std::printf("  resident memory after scrolling            %8.1f MiB\n", rssMiB());
    printHeap("after scrolling");
  }

  // The gallery steps through 600 pictures, each 640 points.
  {
    GalleryView gallery(browser);
    gallery.resize(980, 640);
    gallery.show();
    waitUntil([&] { return gallery.isVisible(); });
    stall.reset();
    const int steps = int(std::min<qsizetype>(600, browser.entries().size()));
    for (int i = 0; i < steps; ++i) {
      const auto current = gallery.current();
      if (current) {
        const QString key = Thumbnails::key(QStringLiteral("local"), *current, 640);
        waitUntil([&] { return !thumbs.cached(key).isNull() || thumbs.hasFailed(key); }, 60000);
      }
      QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
      QApplication::sendEvent(&gallery, &right);
    }
    std::printf("gallery, %d pictures stepped through; load average %s\n", steps,
                qPrintable(loadAverage()));
    std::printf("  longest main-thread stall while stepping   %8.1f ms\n", stall.longestMs());
    std::printf("  pictures kept %lld, %.1f MiB decoded (caps: 600 pictures, 256 MiB)\n",
                qlonglong(thumbs.cachedCount()), double(thumbs.cachedBytes()) / 1048576.0);
    std::printf("  resident memory of the application         %8.1f MiB  (aim: under 400 MiB)\n",
                rssMiB());
    printHeap("after the gallery");
  }
  return 0;
}
