// disk_screenshot <folder>: pictures of the disk tools sheet against the real engine, with a
// small fixture home as the engine's (and this process's) HOME:
//   disk-local.png    this computer: volumes, the sweep with the caches expanded and two items
//                     ticked, the home folder's largest items
//   disk-confirm.png  the confirmation of moving the ticked items to the Trash
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstdio>

#include "Disk/DiskScan.h"
#include "Records/ConnectionItem.h"
#include "Views/Disk/DiskView.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// Returns false so that a bool helper can return it directly. In main it stands before a comma
// operator, as in "return fail(...), 1", where the exit code is the value after the comma.
bool fail(const char* what) {
  std::fprintf(stderr, "disk_screenshot: %s\n", what);
  return false;
}

bool save(const QPixmap& picture, const QString& path) {
  if (!picture.save(path)) return fail("a picture couldn't be written");
  std::printf("saved %s\n", qPrintable(path));
  return true;
}

// Writes real bytes rather than a sparse file, so the space the engine measures follows the size
// given here. Missing parent folders are made first.
void writeFile(const QString& path, qint64 size) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(size, 'x'));
}

template <class W>
W* named(DiskView& sheet, const QString& name) {
  return sheet.content() ? sheet.content()->findChild<W*>(name) : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // Wrong usage exits with 2, the later failures with 1.
  if (argc < 2) return fail("usage: disk_screenshot <folder>"), 2;
  QTemporaryDir scratch;
  const QString home = scratch.filePath(QStringLiteral("home"));
  writeFile(home + QStringLiteral("/.cache/mozilla/cache2"), 4800000);
  writeFile(home + QStringLiteral("/.cache/thumbnails/large"), 1250000);
  writeFile(home + QStringLiteral("/.cache/pip/http"), 630000);
  writeFile(home + QStringLiteral("/.npm/_cacache/index"), 2100000);
  writeFile(home + QStringLiteral("/.local/share/Trash/files/old-draft.odt"), 340000);
  writeFile(home + QStringLiteral("/Videos/holiday.mp4"), 18000000);
  writeFile(home + QStringLiteral("/Pictures/2026/beach.jpg"), 6400000);
  writeFile(home + QStringLiteral("/Documents/thesis.pdf"), 900000);
  writeFile(home + QStringLiteral("/Music/album.flac"), 3100000);
  // Set before the engine starts, because a process takes its environment when it is launched; set
  // later, the sweep would measure the real home folder.
  qputenv("HOME", QFile::encodeName(home));
  qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));

  QApplication app(argc, argv);
  const QDir out(QString::fromLocal8Bit(argv[1]));
  test::RealEngine engine;
  test::BrowserParts state;
  ConnectionItem local;
  local.id = QStringLiteral("local");
  local.name = QStringLiteral("This Computer");
  local.source = QStringLiteral("local");
  local.backend = QStringLiteral("local");
  local.supported = true;

  DiskView sheet(state.diskScans(), state.engine(), local);
  sheet.show();
  DiskScan& scan = sheet.scan();
  // Showing the sheet doesn't measure the home folder, so that is asked for separately, and the
  // wait below covers both.
  scan.measureHome(state.engine());
  if (!QTest::qWaitFor([&] { return !scan.scanning() && !scan.measuringHome(); }, 240000))
    return fail("the scan didn't end"), 1;
  // A scan that failed has also stopped scanning, so the error is checked after the wait.
  if (scan.error()) return fail(qPrintable(*scan.error())), 1;
  QToolButton* expand = named<QToolButton>(sheet, QStringLiteral("expand:caches"));
  if (!expand) return fail("no caches category"), 1;
  QTest::mouseClick(expand, Qt::LeftButton);
  // The sweep's items are the folders directly under .cache, not the files written into them. pip
  // stays unticked, so the picture shows a partly selected category.
  for (const char* item : {"/.cache/mozilla", "/.cache/thumbnails"}) {
    auto* box =
        named<QCheckBox>(sheet, QStringLiteral("item:caches:") + home + QString::fromLatin1(item));
    if (!box) return fail("an item's check box is missing"), 1;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
  }
  // Runs the event loop for a moment, so that the ticks and the footer are laid out and painted
  // before the picture is taken.
  QTest::qWait(400);
  if (!save(sheet.grab(), out.filePath(QStringLiteral("disk-local.png")))) return 1;

  QTest::mouseClick(sheet.moveButton(), Qt::LeftButton);
  if (!QTest::qWaitFor([&] { return sheet.confirmation() && sheet.confirmation()->isVisible(); },
                       10000))
    return fail("the confirmation didn't show"), 1;
  QTest::qWait(400);
  // The sheet with its dialog on top, as the window shows them.
  QPixmap picture = sheet.grab();
  // The dialog is a window of its own and isn't part of the sheet's grab, so it is grabbed
  // separately and painted on top.
  const QPixmap dialog = sheet.confirmation()->grab();
  {
    // The block ends the painter before the picture is saved. The dialog is centred across the
    // sheet, 120 pixels from the top, over a light black veil.
    QPainter p(&picture);
    p.fillRect(picture.rect(), QColor(0, 0, 0, 60));
    p.drawPixmap((picture.width() - dialog.width()) / 2, 120, dialog);
  }
  if (!save(picture, out.filePath(QStringLiteral("disk-confirm.png")))) return 1;
  // Closes the dialog without moving anything.
  sheet.confirmation()->reject();
  return 0;
}
