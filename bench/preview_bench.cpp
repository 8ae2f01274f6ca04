// The window's thread and hostile files (offscreen, real widgets): the longest main-thread stall
// (bench/Heartbeat.h) while the preview panel shows each file until it is drawn whole, while the
// sidebar draws an imported look image over and over, and while a systemctl that takes seconds
// answers the scheduler. Aim for each: under 50 ms.
//
//   text, one 1 MiB line            text, 1 MiB of 80-character lines
//   text, one 256 KiB line          text, 1 MiB that isn't UTF-8
//   PDF of N pages (default 100,000; --pages N), until its first page is drawn
//   look image 1024 × 1024 PNG drawn 200 times at sidebar size
//   scheduler update with a systemctl that takes 2 s
//
// The machine's load average is printed beside the figures: compare runs made under the same.
// Fails (exit status 3) when a worker outlives its owner at the end ("QMutex: destroying locked
// mutex", "QThread: Destroyed while thread is still running"; QuitWarnings.h).
//   preview_bench [--pages N]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "Actions/PreviewContent.h"
#include "Actions/PreviewSession.h"
#include "Heartbeat.h"
#include "QuitWarnings.h"
#include "Looks/CustomIcons.h"
#include "Platform/SchedulerAgent.h"
#include "Platform/SystemdTimerAgent.h"
#include "Views/Actions/PreviewPanel.h"
#include "Views/Sidebar/LookIconPainter.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
}

void report(const char* what, const benchsupport::Heartbeat& beat, double totalMs) {
  std::printf("%-44s longest stall %7.1f ms (aim 50)   until shown %8.1f ms\n", what,
              beat.longestMs(), totalMs);
  std::fflush(stdout);
}

// Shows one file in the panel and waits until it is drawn whole.
void preview(const char* what, PreviewSession& session, PreviewPanel& panel, const QString& path,
             const QString& kind) {
  Entry e;
  e.name = QFileInfo(path).fileName();
  e.path = path;
  session.show({});
  QTest::qWait(50);
  benchsupport::Heartbeat beat;
  QElapsedTimer total;
  total.start();
  beat.reset();
  session.show({e});
  const bool shown = QTest::qWaitFor(
      [&] {
        return panel.shownKind() == kind && !panel.fillingText() &&
               (kind != QLatin1String("pdf") || panel.drawnPdfPage() == 0);
      },
      600000);
  panel.repaint();
  QTest::qWait(20);
  if (!shown) std::printf("%s: not shown as %s\n", what, qPrintable(kind));
  report(what, beat, double(total.nsecsElapsed()) / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  benchsupport::installQuitWarnings();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int pages = 100000;
  const QStringList args = app.arguments();
  if (const qsizetype at = args.indexOf(QStringLiteral("--pages")); at > 0 && at + 1 < args.size())
    pages = args[at + 1].toInt();
  vfsapp::test::pinEnvironment();
  std::printf("load average: %s\n", qPrintable(benchsupport::loadAverage()));

  QTemporaryDir dir;
  const QString oneLine = dir.filePath(QStringLiteral("one-line.txt"));
  write(oneLine, QByteArray(PreviewContent::kMaxTextBytes, 'a'));
  const QString quarter = dir.filePath(QStringLiteral("quarter.txt"));
  write(quarter, QByteArray(256 * 1024, 'b'));
  const QString lines = dir.filePath(QStringLiteral("lines.txt"));
  QByteArray text;
  while (text.size() + 81 <= PreviewContent::kMaxTextBytes) text += QByteArray(80, 'c') + '\n';
  write(lines, text);
  const QString latin = dir.filePath(QStringLiteral("latin.txt"));
  QByteArray bytes;
  for (int i = 0; bytes.size() < PreviewContent::kMaxTextBytes; ++i) bytes += char(0x80 + i % 0x7f);
  write(latin, bytes);

  const QString pdfPath = dir.filePath(QStringLiteral("long.pdf"));
  {
    QElapsedTimer made;
    made.start();
    QPdfWriter pdf(pdfPath);
    QPainter p(&pdf);
    for (int page = 1; page <= pages; ++page) {
      if (page > 1) pdf.newPage();
      p.drawText(QPointF(100, 100), QString::number(page));
    }
    p.end();
    std::printf("made a PDF of %d pages (%lld bytes) in %.1f s\n", pages,
                qlonglong(QFileInfo(pdfPath).size()), double(made.elapsed()) / 1000);
  }

  test::FakeEngine fake({{"methods", Json::object()}});
  test::StartedEngine client;
  PreviewSession session(client, QStringLiteral("local"));
  PreviewPanel panel(session, [] { return QList<Entry>{}; });
  panel.resize(720, 540);

  preview("text, one 1 MiB line", session, panel, oneLine, QStringLiteral("text"));
  preview("text, one 256 KiB line", session, panel, quarter, QStringLiteral("text"));
  preview("text, 1 MiB of 80-character lines", session, panel, lines, QStringLiteral("text"));
  preview("text, 1 MiB that isn't UTF-8", session, panel, latin, QStringLiteral("text"));
  preview(qPrintable(QStringLiteral("PDF of %1 pages").arg(pages)), session, panel, pdfPath,
          QStringLiteral("pdf"));
  {
    benchsupport::Heartbeat beat;
    beat.reset();
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < 100; ++i) {
      QTest::keyClick(&panel, Qt::Key_PageDown);
      QCoreApplication::processEvents();
    }
    QTest::qWaitFor([&] { return panel.drawnPdfPage() == 100; }, 60000);  // drawn off the thread
    panel.repaint();
    report("PDF, 100 pages turned", beat, double(total.nsecsElapsed()) / 1e6);
  }

  // A 1024 × 1024 PNG imported as a look image, drawn at the sidebar's size 200 times.
  {
    QImage image(1024, 1024, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    const QString png = dir.filePath(QStringLiteral("look.png"));
    image.save(png);
    const auto imported = CustomIcons::importFile(png);
    if (!imported.ok()) std::printf("look image refused: %s\n", qPrintable(imported.error));
    benchsupport::Heartbeat beat;
    beat.reset();
    QElapsedTimer total;
    total.start();
    QPixmap target(40, 40);
    for (int i = 0; i < 200; ++i) {
      target.fill(Qt::transparent);
      QPainter p(&target);
      paintLookIcon(p, QRectF(0, 0, 40, 40), LookIcon{imported.lookName.value_or(QString()), 14});
      p.end();
      QCoreApplication::processEvents();
    }
    report("look image 1024 × 1024, 200 paints", beat, double(total.nsecsElapsed()) / 1e6);
  }

  // The scheduler with a systemctl that takes two seconds per call.
  {
    QTemporaryDir bin;
    QFile script(bin.filePath(QStringLiteral("systemctl")));
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\nsleep 2\necho disabled\n");
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    test::ScopedEnv env;
    env.set("PATH", bin.path() + u':' + qEnvironmentVariable("PATH"));
    env.set("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")));
    SchedulerAgent agent(std::make_unique<SystemdTimerAgent>(QStringLiteral(VANTRELFS_BIN)));
    benchsupport::Heartbeat beat;
    beat.reset();
    QElapsedTimer total;
    total.start();
    agent.update(true);
    if (!QTest::qWaitFor([&] { return !agent.busy(); }, 120000))
      std::printf("the scheduler update didn't end\n");
    report("scheduler update, systemctl of 2 s", beat, double(total.nsecsElapsed()) / 1e6);
  }
  return 0;
}
