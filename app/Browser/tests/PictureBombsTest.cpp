// Hostile pictures: a few hundred bytes that claim 20000 × 20000 pixels, SVGs that point at other
// files (a FIFO among them), and decodes that never end, for the thumbnails and the preview.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Actions/PreviewContent.h"
#include "Browser/ThumbnailChain.h"
#include "Browser/ThumbnailWorker.h"
#include "Browser/Thumbnails.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

namespace vfsapp {

using namespace vfsapp::test;

namespace {

QByteArray encoded(const char* format, bool progressive = false) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setProgressiveScanWrite(progressive);
  writer.setQuality(20);
  writer.write(image);
  return bytes;
}

void putBigEndian(QByteArray& bytes, qsizetype at, quint32 value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = char((value >> (8 * (width - 1 - i))) & 0xff);
}

quint32 crc32(const QByteArray& bytes) {
  quint32 crc = 0xffffffffu;
  for (const char c : bytes) {
    crc ^= quint8(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The same small picture with its header claiming `edge` × `edge` pixels.
QByteArray claiming(const QByteArray& format, quint32 edge, bool progressive) {
  QByteArray bytes = encoded(format.constData(), progressive);
  if (format == "jpeg") {
    // The frame header: FF C0 (baseline) or FF C2 (progressive), length, precision, height, width.
    qsizetype at = bytes.indexOf(progressive ? "\xff\xc2" : "\xff\xc0");
    putBigEndian(bytes, at + 5, edge, 2);
    putBigEndian(bytes, at + 7, edge, 2);
  } else if (format == "png") {
    // IHDR: width and height, then its checksum over type and data.
    const qsizetype at = bytes.indexOf("IHDR");
    putBigEndian(bytes, at + 4, edge, 4);
    putBigEndian(bytes, at + 8, edge, 4);
    putBigEndian(bytes, at + 17, crc32(bytes.mid(at, 17)), 4);
  }
  return bytes;
}

void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

long peakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

// Runs `work` on a thread of its own, as the application's drawing does; the thread (and the
// child it kept) ends before this returns.
template <class Work>
auto onWorker(Work work) {
  decltype(work()) result{};
  QThreadPool pool;
  pool.start([&] { result = work(); });
  pool.waitForDone();
  return result;
}

// A PDF of a few hundred bytes whose one page takes hours to draw: `levels` levels of forms, each
// drawing the next ten times (nine levels: a thousand million squares).
QByteArray slowPdf(int levels = 9) {
  const int kLevels = levels;
  QList<QByteArray> objects;
  objects << "<< /Type /Catalog /Pages 2 0 R >>"
          << "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
          << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /X "
             "5 0 R >> >> /Contents 4 0 R >>";
  auto stream = [](const QByteArray& dict, const QByteArray& body) {
    return "<< " + dict + " /Length " + QByteArray::number(body.size()) + " >>\nstream\n" + body +
           "\nendstream";
  };
  objects << stream("", "/X Do");
  for (int level = 0; level < kLevels; ++level) {
    const bool last = level == kLevels - 1;
    QByteArray body;
    for (int i = 0; i < 10; ++i)
      body += last ? QByteArray("0 0 1 1 re f ") : QByteArray("q 1 0 0 1 1 1 cm /X Do Q ");
    const QByteArray resources =
        last ? QByteArray()
             : "/Resources << /XObject << /X " + QByteArray::number(6 + level) + " 0 R >> >>";
    objects << stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] " + resources, body);
  }
  QByteArray pdf = "%PDF-1.4\n";
  QList<qsizetype> offsets;
  for (int i = 0; i < objects.size(); ++i) {
    offsets << pdf.size();
    pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const qsizetype at : offsets)
    pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace

class PictureBombsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  // Each format the chain reads: the size the header declares decides before any pixel is
  // decoded, in the chain, in its child and in the preview.
  void claimedSizesAreRefused_data() {
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<int>("edge");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("progressive JPEG claiming 20000²")
        << QByteArray("jpeg") << true << 20000 << false;
    QTest::newRow("baseline JPEG claiming 20000²") << QByteArray("jpeg") << false << 20000 << false;
    QTest::newRow("PNG claiming 20000²") << QByteArray("png") << false << 20000 << false;
    QTest::newRow("progressive JPEG as it is") << QByteArray("jpeg") << true << 16 << true;
    QTest::newRow("PNG as it is") << QByteArray("png") << false << 16 << true;
  }
  void claimedSizesAreRefused() {
    QFETCH(QByteArray, format);
    QFETCH(bool, progressive);
    QFETCH(int, edge);
    QFETCH(bool, drawn);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bomb.") + QString::fromLatin1(format));
    write(path, claiming(format, quint32(edge), progressive));
    QCOMPARE(QImageReader(path).size(), QSize(edge, edge));  // what the fixture claims
    const long before = peakKiB();
    QCOMPARE(ThumbnailChain::image(path, 256).isNull(), !drawn);
    QCOMPARE(onWorker([&] {
               return ThumbnailWorker::draw(ThumbnailKind::Image, path, QSize(256, 256)).isNull();
             }),
             !drawn);
    QCOMPARE(onWorker([&] {
               return PreviewContent::read(path, QSize(800, 600)).kind ==
                      PreviewContent::Kind::Image;
             }),
             drawn);
    // Nothing near the claimed size was ever allocated here (20000² is 1.5 GiB of pixels).
    QVERIFY2(peakKiB() - before < 200 * 1024, qPrintable(QString::number(peakKiB() - before)));
  }

  void selfContainedSvg_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("selfContained");
    const QByteArray head =
        "<svg xmlns='http://www.w3.org/2000/svg' "
        "xmlns:xlink='http://www.w3.org/1999/xlink' width='20' height='20'>";
    QTest::newRow("shapes and a local use")
        << head + "<rect id='r' width='9' height='9'/><use xlink:href='#r' x='10'/></svg>" << true;
    QTest::newRow("an embedded picture")
        << head + "<image xlink:href='data:image/png;base64,AAAA' width='5' height='5'/></svg>"
        << true;
    QTest::newRow("a file beside it") << head + "<image xlink:href='pipe'/></svg>" << false;
    QTest::newRow("SVG 2 href") << head + "<image href=' pipe'/></svg>" << false;
    QTest::newRow("a file address")
        << head + "<image xlink:href='file:///dev/zero'/></svg>" << false;
    QTest::newRow("another document's part")
        << head + "<use xlink:href='other.svg#a'/></svg>" << false;
    QTest::newRow("a web address")
        << head + "<image xlink:href='http://127.0.0.1:9/a.png'/></svg>" << false;
    QTest::newRow("compressed") << QByteArray("\x1f\x8b\x08\x00", 4) << false;
    QTest::newRow("not XML") << QByteArray("<svg><rect></svg>") << false;
  }
  void selfContainedSvg() {
    QFETCH(QByteArray, text);
    QFETCH(bool, selfContained);
    QCOMPARE(ThumbnailChain::selfContainedSvg(text), selfContained);
  }

  // An SVG naming a FIFO beside it: the FIFO is never opened (opening it would block for ever),
  // the SVG gets no picture, and one without references still gets its own.
  void svgNeverOpensAFifo() {
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QByteArray head =
        "<svg xmlns='http://www.w3.org/2000/svg' "
        "xmlns:xlink='http://www.w3.org/1999/xlink' width='64' height='64'>";
    write(dir.filePath(QStringLiteral("pointing.svg")),
          head + "<image xlink:href='pipe' width='20' height='20'/></svg>");
    write(dir.filePath(QStringLiteral("absolute.svg")), head + "<image xlink:href='" +
                                                            QFile::encodeName(pipe) +
                                                            "' width='20' height='20'/></svg>");
    write(dir.filePath(QStringLiteral("plain.svg")),
          head + "<rect width='20' height='20' fill='red'/></svg>");
    std::atomic_int done = 0;
    QList<QImage> inProcess(3), inChild(3);
    const QStringList names = {QStringLiteral("pointing.svg"), QStringLiteral("absolute.svg"),
                               QStringLiteral("plain.svg")};
    // On a worker thread, as the service draws: a blocked open would hold it, not the test.
    QThreadPool pool;
    pool.start([&] {
      for (int i = 0; i < 3; ++i) {
        inProcess[i] = ThumbnailChain::image(dir.filePath(names[i]), 32);
        inChild[i] = ThumbnailChain::standard().draw(dir.filePath(names[i]), names[i], 32);
      }
      done = 1;
    });
    const bool finished = QTest::qWaitFor([&] { return done.load() == 1; }, 120000);
    if (!finished) {
      // Let a blocked reader go before failing, so that the test ends.
      const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
    pool.waitForDone();
    QVERIFY(finished);
    for (int i = 0; i < 2; ++i) {
      QVERIFY(inProcess[i].isNull());
      QVERIFY(inChild[i].isNull());
    }
    QCOMPARE(inProcess[2].size(), QSize(32, 32));
    QCOMPARE(inChild[2].size(), QSize(32, 32));
    // A FIFO named as a picture isn't read either.
    QVERIFY(onWorker([&] {
              return ThumbnailChain::standard().draw(pipe, QStringLiteral("pipe.png"), 32);
            }).isNull());
  }

  // A PDF that takes hours to draw: its child is killed at the time limit (short here), and the
  // thread that asked is free again.
  void slowPdfIsStoppedAtItsLimit() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("slow.pdf"));
    write(pdf, slowPdf());
    QVERIFY(QFileInfo(pdf).size() < 4096);
    QVERIFY(onWorker([&] {
              return ThumbnailWorker::draw(ThumbnailKind::Pdf, pdf, QSize(64, 64), 1500);
            }).isNull());
    // The same document with two levels is drawn: the limit, not a failure to read, stopped it.
    const QString shallow = dir.filePath(QStringLiteral("shallow.pdf"));
    write(shallow, slowPdf(2));
    QCOMPARE(onWorker([&] {
               return ThumbnailWorker::draw(ThumbnailKind::Pdf, shallow, QSize(64, 64));
             }).size(),
             QSize(64, 64));
  }

  // A decode that never ends (the child here sleeps instead of drawing): the time limit kills
  // it, a cancelled request kills it, and the service going away kills the rest without waiting
  // for them.
  void endlessDecodesAreStopped() {
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("thumbnailer"));
    write(script, "#!/bin/sh\necho started > \"$(dirname \"$0\")/pid.$$\"\nexec sleep 600\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString png = dir.filePath(QStringLiteral("a.png"));
    const QString pdf = dir.filePath(QStringLiteral("b.pdf"));
    write(png, encoded("png"));
    write(pdf, "%PDF-1.4\n");
    ScopedEnv env;
    env.set("VANTRELFS_THUMBNAILER", script);
    auto children = [&] {
      QList<pid_t> pids;
      for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("pid.*")}))
        pids << pid_t(name.mid(4).toInt());
      return pids;
    };

    // A limit long enough for the child to have written its mark on a busy machine: the kill
    // at the limit is what is shown, not a child stopped before it ran.
    QVERIFY(onWorker([&] {
              return ThumbnailWorker::draw(ThumbnailKind::Image, png, QSize(64, 64), 3000);
            }).isNull());
    QCOMPARE(children().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!alive(children().first()), 30000);
    QFile::remove(dir.filePath(QStringLiteral("pid.%1").arg(children().first())));

    FakeEngine fake({});
    StartedEngine client;
    QList<QImage> answers;
    QList<pid_t> pids;
    {
      Thumbnails thumbs(client, ThumbnailChain::standard());
      Entry a;
      a.path = png;
      a.name = QStringLiteral("a.png");
      Entry b = a;
      b.path = pdf;
      b.name = QStringLiteral("b.pdf");
      thumbs.thumbnail(a, QStringLiteral("local"), 64, this, [&](QImage i) { answers << i; });
      const quint64 second =
          thumbs.thumbnail(b, QStringLiteral("local"), 64, this, [&](QImage i) { answers << i; });
      QTRY_COMPARE_WITH_TIMEOUT(children().size(), 2, 60000);
      pids = children();
      thumbs.cancel(second);
      // One of the two children goes; which one is the PDF's isn't known here, so wait for one.
      QTRY_VERIFY_WITH_TIMEOUT(!alive(pids[0]) || !alive(pids[1]), 30000);
      QVERIFY(alive(pids[0]) || alive(pids[1]));
    }  // the service goes while the other decode still runs
    QTRY_VERIFY_WITH_TIMEOUT(!alive(pids[0]) && !alive(pids[1]), 30000);
    QVERIFY(answers.isEmpty());
  }
};

}  // namespace vfsapp

QTEST_GUILESS_MAIN(vfsapp::PictureBombsTest)
#include "PictureBombsTest.moc"
