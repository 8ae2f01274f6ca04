// The preview session against the real engine: items on this computer are shown where they are;
// remote files are fetched into the engine's preview cache one after the other; a 3 GiB file
// beside a small one is refused before anything is copied while the small one opens; a fetch
// cancelled midway (a slow SFTP peer) leaves nothing open and nothing fetching.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include "Actions/PreviewSession.h"
#include "Actions/PreviewContent.h"
#include "Actions/tests/Peers.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

Entry file(const QString& path, qint64 size = 1) {
  Entry e;
  e.path = path;
  e.name = QFileInfo(path).fileName();
  e.size = size;
  return e;
}

Entry folder(const QString& path) {
  Entry e = file(path, -1);
  e.isDir = true;
  return e;
}

void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

class PreviewTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  // On this computer: every entry, folders too, in the given order; no request at all.
  void localItemsAreShownWhereTheyAre() {
    FakeEngine fake({{"methods", Json::object()}});
    StartedEngine client;
    PreviewSession preview(client, QStringLiteral("local"));
    const QList<Entry> picked{file(QStringLiteral("/tmp/a.txt")),
                              file(QStringLiteral("/tmp/b.png")), folder(QStringLiteral("/tmp/c"))};
    preview.toggle(picked);
    QCOMPARE(preview.current(),
             std::optional<QUrl>(QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))));
    QCOMPARE(preview.items().size(), 3);
    QVERIFY(!preview.fetching());
    QVERIFY(fake.requests(QStringLiteral("fetch")).isEmpty());
    // The open panel follows the selection; an empty selection closes it.
    preview.selectionChanged({picked[2]});
    QCOMPARE(preview.current(), std::optional<QUrl>(QUrl::fromLocalFile(QStringLiteral("/tmp/c"))));
    preview.selectionChanged({});
    QVERIFY(!preview.current());
    // Space with nothing selected opens nothing.
    preview.toggle({});
    QVERIFY(!preview.current() && !preview.fetching());
  }

  // A 3 GiB file beside a small one: the big one is refused by name (never copied), the panel
  // opens on the small one. Folders only: the inspector is asked for instead, nothing fetched.
  void aHugeFileIsRefusedBesideASmallOne() {
    RealEngine engine;
    QFile big(engine.diskFolder() + QStringLiteral("/big.bin"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(3LL * 1024 * 1024 * 1024));  // sparse
    big.close();
    write(engine.diskFolder() + QStringLiteral("/small.txt"), "hello");
    QDir(engine.diskFolder()).mkdir(QStringLiteral("sub"));

    StartedEngine client;
    PreviewSession preview(client, QStringLiteral("rclone:disk"));
    QSignalSpy failed(&preview, &PreviewSession::failed);
    QSignalSpy inspector(&preview, &PreviewSession::inspectorRequested);
    preview.toggle({folder(QStringLiteral("sub"))});
    QCOMPARE(inspector.size(), 1);
    QVERIFY(!preview.current() && !preview.fetching());

    preview.toggle({file(QStringLiteral("big.bin"), 3LL << 30),
                    file(QStringLiteral("small.txt"), 5), folder(QStringLiteral("sub"))});
    QVERIFY(preview.fetching());
    QTRY_VERIFY_WITH_TIMEOUT(!preview.fetching(), 60000);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(),
             QStringLiteral("Quick Look: big.bin: big.bin is too large to preview"));
    QVERIFY(preview.current());
    QCOMPARE(preview.items(), QList<QUrl>{*preview.current()});
    const QFileInfo copy(preview.current()->toLocalFile());
    QCOMPARE(copy.fileName(), QStringLiteral("small.txt"));
    QCOMPARE(copy.size(), 5);
    const PreviewContent content = PreviewContent::read(copy.filePath(), QSize(800, 600));
    QCOMPARE(content.kind, PreviewContent::Kind::Text);
    QCOMPARE(content.text, QStringLiteral("hello"));
    // Nothing of the big file reached the preview cache.
    qint64 cached = 0;
    QDirIterator it(qEnvironmentVariable("VANTRELFS_CACHE"), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) cached += QFileInfo(it.next()).size();
    QVERIFY2(cached < 1024 * 1024, qPrintable(QString::number(cached)));
  }

  // Space while a slow fetch runs: cancelled, nothing opens, nothing fetches; a later preview of
  // a small file shows that file alone.
  void aCancelledFetchOpensNothing() {
    QTemporaryDir served;
    write(served.filePath(QStringLiteral("slow.bin")), QByteArray(4 * 1024 * 1024, 'x'));
    write(served.filePath(QStringLiteral("note.txt")), "note");
    SftpPeer sftp(served.path(), QStringLiteral("256k"));
    QVERIFY(sftp.up());
    RealEngine engine;
    addRemotes(sftp.section("slow"));

    StartedEngine client;
    PreviewSession preview(client, QStringLiteral("rclone:slow"));
    QSignalSpy failed(&preview, &PreviewSession::failed);
    QSignalSpy opened(&preview, &PreviewSession::currentChanged);
    const QList<Entry> slow{file(QStringLiteral("slow.bin"), 4 * 1024 * 1024)};
    preview.toggle(slow);
    QVERIFY(preview.fetching());
    preview.toggle(slow);  // the space key again, while fetching
    QVERIFY(!preview.fetching());
    QVERIFY(!preview.current());

    preview.show({file(QStringLiteral("note.txt"), 4)});
    QTRY_VERIFY_WITH_TIMEOUT(!preview.fetching(), 60000);
    QVERIFY(preview.current());
    QCOMPARE(QFileInfo(preview.current()->toLocalFile()).fileName(), QStringLiteral("note.txt"));
    QCOMPARE(preview.items().size(), 1);
    QCOMPARE(opened.size(), 1);  // the cancelled fetch never opened the panel
    QVERIFY(failed.isEmpty());   // and reported nothing
  }
};

QTEST_MAIN(PreviewTest)
#include "PreviewTest.moc"
