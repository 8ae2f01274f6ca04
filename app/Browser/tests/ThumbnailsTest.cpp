// The thumbnail service: keys, which entries get a picture, the fetch gate of four, remembered
// failures, cancelled requests, the cache's two limits, and the drawing chain on real files.
#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "Browser/ThumbnailChain.h"
#include "Browser/Thumbnails.h"
#include "Actions/tests/Peers.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

namespace vfsapp {

using namespace vfsapp::test;

namespace {

// The name is whatever follows the last slash. The modified time is split into whole seconds and
// nanoseconds, so 1.5 becomes 1 s and 500000000 ns; with no value, modTime keeps its default.
// isDir is left alone, so a test that needs a folder sets it afterwards.
Entry file(const QString& path, qint64 size = 1000, std::optional<double> modified = 1.7e9) {
  Entry e;
  e.path = path;
  e.name = path.section(QLatin1Char('/'), -1);
  e.size = size;
  if (modified)
    e.modTime = Timestamp{qint64(*modified), int((*modified - qint64(*modified)) * 1e9), 0};
  return e;
}

QString fixture(const char* name) {
  return QStringLiteral(APP_SOURCE_DIR "/Browser/tests/thumbs/") + QLatin1String(name);
}

// A chain that draws a square of the asked size (or nothing for names with "bad"), counting
// its calls and noting whether any ran on the main thread.
struct CountingChain {
  // Both counters are shared with the lambdas that chain() hands out, so the test can still read
  // them after the chain has been moved into the service. They are atomic because drawing runs on
  // other threads than the one that reads them.
  std::shared_ptr<QAtomicInt> calls = std::make_shared<QAtomicInt>(0);
  std::shared_ptr<QAtomicInt> onMain = std::make_shared<QAtomicInt>(0);
  int edge = 0;  // 0: the asked size
  // Call this on the test's main thread, since the calling thread is the one onMain is measured
  // against. Edge is copied here too, so a change to it after this call has no effect on the chain
  // already made.
  ThumbnailChain chain() const {
    auto c = calls;
    auto m = onMain;
    auto* main = QThread::currentThread();
    const int fixed = edge;
    return {[c, m, main, fixed](const QString&, const QString& name, int pixels) {
      // Counted before the name is looked at, so a drawing that fails counts as a call as well;
      // failuresAreRemembered relies on that.
      c->fetchAndAddOrdered(1);
      if (QThread::currentThread() == main) m->fetchAndAddOrdered(1);
      if (name.contains(QLatin1String("bad"))) return QImage();
      QImage image(fixed ? fixed : pixels, fixed ? fixed : pixels, QImage::Format_ARGB32);
      image.fill(Qt::red);
      return image;
    }};
  }
};

// Asks and collects the answers.
struct Asker {
  // Answers are kept in order of arrival, which need not be the order asked. The callback points
  // back at this object, so it has to outlive the requests that can still answer.
  QList<QImage> answers;
  quint64 ask(Thumbnails& t, const Entry& e, const QString& connection, double points,
              QObject* context) {
    return t.thumbnail(e, connection, points, context, [this](QImage image) { answers << image; });
  }
};

// One scripted answer of the fake engine to "fetch", naming the local copy to draw from. The delay
// is written only when it isn't zero.
Json fetchReply(const QString& path, int delayMs = 0) {
  Json step = {{"result", {{"path", path.toStdString()}}}};
  if (delayMs) step["delayMs"] = delayMs;
  return step;
}

}  // namespace

// Qt Test runs the private slots as tests, initTestCase before the others, and takes the rows of a
// test from the slot of the same name ending in _data. Tests that need a service build their own,
// so cache, failures and gate start empty in each.
class ThumbnailsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  void keys() {
    const Entry e = file(QStringLiteral("a/b.jpg"), 42, 1.7e9);
    // The key joins connection, path, size, modified time and points. Points lose their fraction,
    // 64.9 becoming 64, so nearly equal sizes share one picture, while a file with a new size or
    // time gets a new key.
    QCOMPARE(Thumbnails::key(QStringLiteral("s3"), e, 64.9),
             QStringLiteral("s3|a/b.jpg|42|1700000000.0|64"));
    QVERIFY(Thumbnails::key(QStringLiteral("s3"), e, 64) !=
            Thumbnails::key(QStringLiteral("s3"), e, 128));
    // An entry without a modified time still needs a stable text for its key, and that text is
    // 0.0.
    QCOMPARE(Thumbnails::modifiedText(file(QStringLiteral("x"), 1, std::nullopt)),
             QStringLiteral("0.0"));
    QCOMPARE(Thumbnails::modifiedText(file(QStringLiteral("x"), 1, 1.5)), QStringLiteral("1.5"));
  }

  void whatGetsAPicture_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isDir");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("connection");
    QTest::addColumn<bool>("previewable");
    QTest::newRow("local folder") << "Photos" << true << qint64(0) << "local" << false;
    QTest::newRow("local text, any size") << "notes.txt" << false << qint64(1) << "local" << true;
    QTest::newRow("no extension") << "README" << false << qint64(10) << "local" << false;
    // 26214400 is 25 × 1024 × 1024, so the limit is 25 MiB and a file of exactly that size still
    // passes; the next row is one byte more and doesn't.
    QTest::newRow("remote image at the limit")
        << "a.jpg" << false << qint64(26214400) << "s3" << true;
    QTest::newRow("remote image over it") << "a.jpg" << false << qint64(26214401) << "s3" << false;
    // The same kind of file is accepted on "local" above: the connection decides here, not the
    // size.
    QTest::newRow("remote text") << "a.txt" << false << qint64(10) << "s3" << false;
    QTest::newRow("remote pdf") << "a.pdf" << false << qint64(10) << "s3" << true;
    QTest::newRow("remote movie") << "a.mp4" << false << qint64(10) << "s3" << true;
  }
  void whatGetsAPicture() {
    QFETCH(QString, name);
    QFETCH(bool, isDir);
    QFETCH(qint64, size);
    QFETCH(QString, connection);
    QFETCH(bool, previewable);
    Entry e = file(name, size);
    e.isDir = isDir;
    QCOMPARE(Thumbnails::previewable(e, connection), previewable);
  }

  // Over the fake engine: what is fetched, with which params, and how often.
  void remoteFetches() {
    // The script holds a single step, yet two fetches are expected below; the same step serves
    // them both.
    FakeEngine fake(
        {{"methods", {{"fetch", Json::array({fetchReply(QStringLiteral("/tmp/copy.jpg"))})}}}});
    StartedEngine client;
    CountingChain counting;
    Thumbnails thumbs(client, counting.chain());
    Asker asker;
    asker.ask(thumbs, file(QStringLiteral("b/at-limit.jpg"), 26214400), QStringLiteral("s3"), 64,
              this);
    asker.ask(thumbs, file(QStringLiteral("b/over.jpg"), 26214401), QStringLiteral("s3"), 64, this);
    asker.ask(thumbs, file(QStringLiteral("b/notes.txt"), 10), QStringLiteral("s3"), 64, this);
    asker.ask(thumbs, file(QStringLiteral("b/at-limit.jpg"), 26214400), QStringLiteral("s3"), 128,
              this);
    QVERIFY(asker.answers.isEmpty());  // never inside the call
    // All four requests are answered, also the two that get no picture: over.jpg for its size and
    // notes.txt for its kind come back as null images without a fetch.
    QTRY_COMPARE_WITH_TIMEOUT(asker.answers.size(), 4, 30000);
    const QList<Json> fetches = fake.requests(QStringLiteral("fetch"));
    QCOMPARE(fetches.size(), 2);  // 64 and 128 points of the one at the limit
    // The whole params object is compared as text, so an added field would fail the test just as a
    // wrong path would. Neither the points nor the entry's size goes to the engine.
    for (const Json& f : fetches)
      QCOMPARE(f["params"].dump(), Json({{"connection", "s3"}, {"path", "b/at-limit.jpg"}}).dump());
    QCOMPARE(std::count_if(asker.answers.begin(), asker.answers.end(),
                           [](const QImage& i) { return !i.isNull(); }),
             2);
    QCOMPARE(counting.calls->loadRelaxed(), 2);
    QCOMPARE(counting.onMain->loadRelaxed(), 0);
    // Only the two drawn pictures are in the cache; the null answers take no place there.
    QCOMPARE(thumbs.cachedCount(), 2);
  }

  // At most four fetches at once; the rest wait their turn, oldest first.
  void gateOfFour() {
    FakeEngine fake(
        {{"methods", {{"fetch", Json::array({fetchReply(QStringLiteral("/tmp/c.jpg"), 700)})}}}});
    StartedEngine client;
    CountingChain counting;
    Thumbnails thumbs(client, counting.chain());
    Asker asker;
    for (int i = 0; i < 6; ++i)
      asker.ask(thumbs, file(QStringLiteral("p/%1.png").arg(i)), QStringLiteral("s3"), 64, this);
    // Read before the event loop has turned since the asks, so no fetch can have been finished
    // yet: six asked, four started, 6 - 4 = 2 left waiting.
    QCOMPARE(thumbs.running(), 4);
    QCOMPARE(thumbs.waiting(), qsizetype(2));
    QTRY_COMPARE_WITH_TIMEOUT(asker.answers.size(), 6, 30000);
    const QList<Json> fetches = fake.requests(QStringLiteral("fetch"));
    QCOMPARE(fetches.size(), 6);
    for (int i = 0; i < 6; ++i)  // in the order asked
      QCOMPARE(QString::fromStdString(fetches[i]["params"]["path"]),
               QStringLiteral("p/%1.png").arg(i));
    QCOMPARE(thumbs.running(), 0);
    QCOMPARE(thumbs.waiting(), qsizetype(0));
  }

  // A failed fetch, a null reply or a failed drawing is answered with nothing from then on,
  // without another try.
  void failuresAreRemembered() {
    // Steps are used in order: the error goes to x.jpg and the null result to y.jpg. The waits
    // between the asks below keep each step with its file.
    FakeEngine fake({{"methods",
                      {{"fetch", Json::array({{{"error", "x.jpg is too large to preview"}},
                                              {{"result", nullptr}}})}}}});
    StartedEngine client;
    CountingChain counting;
    Thumbnails thumbs(client, counting.chain());
    const Entry failing = file(QStringLiteral("x.jpg"));
    const Entry nulled = file(QStringLiteral("y.jpg"));
    const Entry bad = file(QStringLiteral("/tmp/bad.png"));
    // The second round must get the same three null answers from memory. That is why the totals
    // after the loop are those of one round: two fetches, and one drawing for bad.png, which is
    // local and needs no fetch.
    for (int round = 0; round < 2; ++round) {
      // A new one for each round, so the expected counts start at 1 again. Each round waits for
      // its third answer before this object goes away.
      Asker asker;
      asker.ask(thumbs, failing, QStringLiteral("s3"), 64, this);
      QTRY_COMPARE_WITH_TIMEOUT(asker.answers.size(), 1, 30000);
      asker.ask(thumbs, nulled, QStringLiteral("s3"), 64, this);
      QTRY_COMPARE_WITH_TIMEOUT(asker.answers.size(), 2, 30000);
      asker.ask(thumbs, bad, QStringLiteral("local"), 64, this);
      QTRY_COMPARE_WITH_TIMEOUT(asker.answers.size(), 3, 30000);
      for (const QImage& image : asker.answers) QVERIFY(image.isNull());
    }
    QCOMPARE(fake.requests(QStringLiteral("fetch")).size(), 2);
    QCOMPARE(counting.calls->loadRelaxed(), 1);
    QVERIFY(thumbs.hasFailed(Thumbnails::key(QStringLiteral("s3"), failing, 64)));
    QVERIFY(thumbs.hasFailed(Thumbnails::key(QStringLiteral("local"), bad, 64)));
  }

  // A request cancelled while it waits, fetches or is queued for drawing is no failure: nothing
  // answers it, and the next request for the same picture tries again.
  void cancelledRequestsAreNotFailures() {
    // The long delay keeps the first four fetches open while the test cancels.
    FakeEngine fake(
        {{"methods", {{"fetch", Json::array({fetchReply(QStringLiteral("/tmp/c.jpg"), 1500)})}}}});
    StartedEngine client;
    CountingChain counting;
    Thumbnails thumbs(client, counting.chain());
    Asker asker;
    QList<quint64> ids;
    // Requests 0 to 3 fill the gate and number 4 has to wait, which gives one request in each
    // state to cancel.
    for (int i = 0; i < 5; ++i)
      ids << asker.ask(thumbs, file(QStringLiteral("q/%1.jpg").arg(i)), QStringLiteral("s3"), 64,
                       this);
    thumbs.cancel(ids[4]);  // waiting: leaves the queue
    QCOMPARE(thumbs.waiting(), qsizetype(0));
    thumbs.cancel(ids[0]);  // fetching: the request is cancelled at the engine
    // Exactly one cancel reaches the engine: number 4 was still in the queue and had never been
    // sent, so there was nothing to cancel for it.
    QTRY_COMPARE_WITH_TIMEOUT(fake.requests(QStringLiteral("request.cancel")).size(), 1, 30000);
    // Five asked less two cancelled leaves three answers.
    QTRY_COMPARE_WITH_TIMEOUT(asker.answers.size(), 3, 30000);
    // The cancelled fetch gave its place in the gate back although nobody was answered. A place
    // lost here would leave fewer fetches for every later picture.
    QCOMPARE(thumbs.running(), 0);
    QCOMPARE(fake.requests(QStringLiteral("fetch")).size(), 4);
    QVERIFY(!thumbs.hasFailed(
        Thumbnails::key(QStringLiteral("s3"), file(QStringLiteral("q/0.jpg")), 64)));
    // The scrolled-away picture comes back in view: fetched and drawn.
    asker.ask(thumbs, file(QStringLiteral("q/0.jpg")), QStringLiteral("s3"), 64, this);
    QTRY_COMPARE_WITH_TIMEOUT(asker.answers.size(), 4, 30000);
    QVERIFY(!asker.answers.last().isNull());
    // Four from the first batch, as the waiting one never went out, and one for the repeat of
    // q/0.jpg.
    QCOMPARE(fake.requests(QStringLiteral("fetch")).size(), 5);
    // A context that goes away cancels its request.
    {
      QObject gone;
      asker.ask(thumbs, file(QStringLiteral("q/9.jpg")), QStringLiteral("s3"), 64, &gone);
    }
    // Destroying the context doesn't free the place at once: the request still counts as running
    // here, and the count drops only when the event loop runs again. The number of answers must
    // stay at 4.
    QCOMPARE(thumbs.running(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(thumbs.running(), 0, 30000);
    QCOMPARE(asker.answers.size(), 4);
  }

  // At most 600 pictures: the 601st drops the least recently used, which is drawn (and fetched)
  // again when asked for.
  void cacheKeepsSixHundred() {
    FakeEngine fake({});
    StartedEngine client;
    CountingChain counting;
    Thumbnails thumbs(client, counting.chain());
    // Fixes the pixels drawn for 16 points at 16. A picture then takes 16 × 16 × 4 = 1024 bytes,
    // and 600 of them stay far below the byte limit, so only the limit on number is at work.
    thumbs.setPixelRatio(1);
    Asker asker;
    for (int i = 0; i < 600; ++i)
      asker.ask(thumbs, file(QStringLiteral("/p/%1.png").arg(i)), QStringLiteral("local"), 16,
                this);
    QTRY_COMPARE_WITH_TIMEOUT(asker.answers.size(), 600, 60000);
    QCOMPARE(thumbs.cachedCount(), qsizetype(600));
    auto keyOf = [](int i) {
      return Thumbnails::key(QStringLiteral("local"), file(QStringLiteral("/p/%1.png").arg(i)), 16);
    };
    // Looking a picture up counts as using it. Reading from 599 down to 0 leaves 0 the newest and
    // 599 the oldest, whatever order the drawings finished in, so the next picture must push out
    // 599 and not 0.
    for (int i = 599; i >= 0; --i)
      QVERIFY(!thumbs.cached(keyOf(i)).isNull());  // 599 is the oldest now
    asker.ask(thumbs, file(QStringLiteral("/p/600.png")), QStringLiteral("local"), 16, this);
    QTRY_COMPARE_WITH_TIMEOUT(asker.answers.size(), 601, 60000);
    QCOMPARE(thumbs.cachedCount(), qsizetype(600));
    QVERIFY(thumbs.cached(keyOf(599)).isNull());
    QVERIFY(!thumbs.cached(keyOf(0)).isNull());
    asker.ask(thumbs, file(QStringLiteral("/p/599.png")), QStringLiteral("local"), 16, this);
    QTRY_COMPARE_WITH_TIMEOUT(asker.answers.size(), 602, 60000);
    QVERIFY(!thumbs.cached(keyOf(599)).isNull());
    // 600 first drawings, one for 600.png and one to draw 599.png again.
    QCOMPARE(counting.calls->loadRelaxed(), 602);
  }

  // At most 256 MiB of decoded pictures, whatever their number.
  void cacheKeepsTwoHundredFiftySixMebibytes() {
    FakeEngine fake({});
    StartedEngine client;
    CountingChain counting;
    // Set before chain() is called below, since the chain copies the value. At 4 bytes a pixel,
    // 1024 × 1024 pixels are 4 MiB.
    counting.edge = 1024;  // 4 MiB each
    Thumbnails thumbs(client, counting.chain());
    Asker asker;
    for (int i = 0; i < 70; ++i)
      asker.ask(thumbs, file(QStringLiteral("/big/%1.png").arg(i)), QStringLiteral("local"), 640,
                this);
    QTRY_COMPARE_WITH_TIMEOUT(asker.answers.size(), 70, 60000);
    // 256 / 4 = 64 pictures fit, so 6 of the 70 were dropped, although all 70 askers got their
    // answer. A total of exactly the limit is still allowed.
    QCOMPARE(thumbs.cachedCount(), qsizetype(64));
    QVERIFY(thumbs.cachedBytes() <= Thumbnails::kMaxBytes);
  }

  // The real chain on real files, through the service: off the main thread.
  void chainOnRealFiles() {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("wide.png"));
    QImage wide(300, 100, QImage::Format_RGB32);
    wide.fill(Qt::green);
    QVERIFY(wide.save(png));
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("hello\n");
    f.close();

    // The JPEG is stored 40 × 20 and turned a quarter by its EXIF orientation.
    const QImage turned = ThumbnailChain::image(fixture("turned.jpg"), 64);
    // The turned size is 20 × 40, and it isn't enlarged to the 64 asked for: small pictures keep
    // their size.
    QCOMPARE(turned.size(), QSize(20, 40));
    const QImage scaled = ThumbnailChain::image(png, 64);
    // The longer side is brought to 64 and the other follows: 100 × 64 / 300 = 21.3, giving 21.
    QCOMPARE(scaled.size(), QSize(64, 21));
    // TIFF and WebP pictures are drawn like any other (their image plugins are installed).
    QStringList others;
    for (const char* format : {"tif", "webp"}) {
      const QString path = dir.filePath(QStringLiteral("wide.") + QLatin1String(format));
      QVERIFY2(wide.save(path), format);
      others.append(path);
      QCOMPARE(ThumbnailChain::kindOf(path), ThumbnailKind::Image);
      const QImage drawn = ThumbnailChain::image(path, 64);
      QVERIFY2(!drawn.isNull(), format);
      QCOMPARE(drawn.size(), QSize(64, 21));
      // A threshold near the middle of the picture instead of an exact colour, because a format
      // may be saved with loss.
      QVERIFY2(QColor(drawn.pixel(32, 10)).green() > 200, format);
    }
    const QImage page = ThumbnailChain::pdf(fixture("page.pdf"), 64);
    QCOMPARE(page.size(), QSize(64, 32));
    QCOMPARE(QColor(page.pixel(48, 16)), QColor(Qt::white));  // right half: paper
    QVERIFY(QColor(page.pixel(8, 16)).blue() > 200);          // left half: the blue square
    // Movie frames need this outside program. Without it the test fails and stops here instead of
    // being skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpegthumbnailer")).isEmpty())
      QFAIL("ffmpegthumbnailer is missing: scripts/setup installs it");
    const QImage frame = ThumbnailChain::movie(fixture("clip.mjpeg"), 64);
    QVERIFY(!frame.isNull());
    QCOMPARE(std::max(frame.width(), frame.height()), 64);
    QVERIFY(ThumbnailChain::standard().draw(text, QStringLiteral("notes.txt"), 64).isNull());
    QCOMPARE(ThumbnailChain::kindOf(QStringLiteral("clip.mjpeg")), ThumbnailKind::Movie);

    FakeEngine fake({});
    StartedEngine client;
    // No chain is passed, so the service draws with its own.
    Thumbnails thumbs(client);
    thumbs.setPixelRatio(1);
    Asker asker;
    auto local = [](const QString& path) {
      Entry e = file(path);
      return e;
    };
    for (const QString& path :
         QStringList{fixture("turned.jpg"), png, fixture("page.pdf"), fixture("clip.mjpeg"), text} +
             others)
      asker.ask(thumbs, local(path), QStringLiteral("local"), 64, this);
    // Seven files asked: two images, a PDF, a movie, the text file, and the TIFF and WebP copies.
    // Only the text file is answered with a null image, hence the 6 below.
    QTRY_COMPARE_WITH_TIMEOUT(asker.answers.size(), 7, 60000);
    QCOMPARE(std::count_if(asker.answers.begin(), asker.answers.end(),
                           [](const QImage& i) { return !i.isNull(); }),
             6);
  }

  // End to end: pictures of files on an SFTP peer, copied through the real engine's "fetch"
  // and drawn from the copy; a text file there gets none.
  void remotePicturesOverSftp() {
    RealEngine engine;
    QTemporaryDir dir;
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(dir.filePath(QStringLiteral("photo.png"))));
    QVERIFY(QFile::copy(fixture("page.pdf"), dir.filePath(QStringLiteral("plan.pdf"))));
    QFile text(dir.filePath(QStringLiteral("notes.txt")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("notes\n");
    text.close();
    test::SftpPeer peer(dir.path());
    QVERIFY(peer.up());
    // The section name has to match the "rclone:peer" connection used in the requests below.
    test::addRemotes(peer.section("peer"));
    StartedEngine client;
    Thumbnails thumbs(client);
    thumbs.setPixelRatio(1);
    Asker asker;
    auto remote = [](const char* name, qint64 size) {
      Entry e = file(QString::fromLatin1(name), size);
      return e;
    };
    asker.ask(thumbs, remote("photo.png", QFileInfo(dir.filePath("photo.png")).size()),
              QStringLiteral("rclone:peer"), 64, this);
    // The size is part of the key, so the lookup at the end must give the same 440 or it would
    // miss the cached picture.
    asker.ask(thumbs, remote("plan.pdf", 440), QStringLiteral("rclone:peer"), 64, this);
    asker.ask(thumbs, remote("notes.txt", 6), QStringLiteral("rclone:peer"), 64, this);
    QTRY_COMPARE_WITH_TIMEOUT(asker.answers.size(), 3, 120000);
    QCOMPARE(std::count_if(asker.answers.begin(), asker.answers.end(),
                           [](const QImage& i) { return !i.isNull(); }),
             2);
    QVERIFY(!thumbs
                 .cached(Thumbnails::key(
                     QStringLiteral("rclone:peer"),
                     remote("photo.png", QFileInfo(dir.filePath("photo.png")).size()), 64))
                 .isNull());
    QCOMPARE(
        thumbs.cached(Thumbnails::key(QStringLiteral("rclone:peer"), remote("plan.pdf", 440), 64))
            .size(),
        QSize(64, 32));
  }
};

}  // namespace vfsapp

// Runs the tests on a core application without a window system. The .moc include that follows is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(vfsapp::ThumbnailsTest)
#include "ThumbnailsTest.moc"
