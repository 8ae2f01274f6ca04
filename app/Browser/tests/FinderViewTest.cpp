// A folder's view settings from real .DS_Store files: on this computer the folder's own file,
// else its entry in the enclosing folder's file; on an sftp peer the listed file fetched through
// the real engine (1,048,575 bytes is the largest fetched); the browser shows the folder in the
// mode and order they give while it stays there.
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Actions/tests/Peers.h"
#include "Browser/BrowserState.h"
#include "Browser/FolderSettings.h"
#include "DsStoreWriter.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::dstest;

namespace {

QString describe(const std::optional<FinderView>& v) {
  if (!v) return QStringLiteral("none");
  return QStringLiteral("mode=%1 sort=%2 ascending=%3")
      .arg(v->mode ? rawValue(*v->mode) : QStringLiteral("-"),
           v->sort ? rawValue(*v->sort) : QStringLiteral("-"),
           v->ascending ? (*v->ascending ? QStringLiteral("yes") : QStringLiteral("no"))
                        : QStringLiteral("-"));
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

// A file whose records give `name` the view style and the list sort (by size, descending).
QByteArray settingsFile(const QString& name, const QByteArray& style, qsizetype padTo = 0) {
  const QVariantMap list{{"sortColumn", "size"},
                         {"columns", QVariantMap{{"size", QVariantMap{{"ascending", false}}}}}};
  QByteArray file =
      simpleFile({record(name, "lsvp", blobV(bplist(list))), record(name, "vstl", typeV(style))});
  if (padTo > file.size())
    file.append(QByteArray(padTo - file.size(), '\0'));  // unread space after the blocks
  return file;
}

QStringList names(const QList<Entry>& entries) {
  QStringList out;
  for (const Entry& e : entries) out << e.name;
  return out;
}

}  // namespace

class FinderViewTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  void localFolders_data() {
    QTest::addColumn<QByteArray>("own");        // the folder's own .DS_Store (empty: none)
    QTest::addColumn<QByteArray>("enclosing");  // the enclosing folder's (empty: none)
    QTest::addColumn<QString>("view");
    const QByteArray own = settingsFile(".", "clmv");
    const QByteArray parent = settingsFile("Photos", "icnv");
    QTest::newRow("its own file") << own << parent << "mode=columns sort=size ascending=no";
    QTest::newRow("no own file: the enclosing folder's entry")
        << QByteArray() << parent << "mode=icons sort=size ascending=no";
    QTest::newRow("own file without settings") << simpleFile({record("x.txt", "Iloc", longV(1))})
                                               << parent << "mode=icons sort=size ascending=no";
    QTest::newRow("own file damaged")
        << QByteArray("\0\0\0\1Bud1 damaged", 17) << parent << "mode=icons sort=size ascending=no";
    QTest::newRow("own file of 1,048,575 bytes")
        << settingsFile(".", "Nlsv", 1048575) << parent << "mode=list sort=size ascending=no";
    QTest::newRow("own file of 1,048,576 bytes is not read")
        << settingsFile(".", "Nlsv", 1048576) << parent << "mode=icons sort=size ascending=no";
    QTest::newRow("enclosing file without an entry")
        << QByteArray() << settingsFile("Other", "icnv") << "none";
    QTest::newRow("nothing") << QByteArray() << QByteArray() << "none";
  }
  void localFolders() {
    QFETCH(QByteArray, own);
    QFETCH(QByteArray, enclosing);
    QFETCH(QString, view);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Photos"));
    QVERIFY(QDir().mkpath(folder));
    if (!own.isEmpty()) writeFile(folder + QStringLiteral("/.DS_Store"), own);
    if (!enclosing.isEmpty()) writeFile(dir.filePath(QStringLiteral(".DS_Store")), enclosing);
    QCOMPARE(describe(FolderSettings::readLocal(folder)), view);
  }

  // The browser on this computer: the folder's settings override the stored mode and sort
  // while it is shown; the next folder starts from the stored ones again.
  void browserOnThisComputer() {
    test::RealEngine engine;
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("sorted/.DS_Store")), settingsFile(".", "clmv"));
    writeFile(dir.filePath(QStringLiteral("sorted/small.txt")), "1");
    writeFile(dir.filePath(QStringLiteral("sorted/big.txt")), "12345");
    writeFile(dir.filePath(QStringLiteral("plain/a.txt")), "");
    test::BrowserParts t;
    ConnectionItem here;
    here.id = QStringLiteral("local");
    here.source = QStringLiteral("local");
    here.supported = true;
    BrowserState b(t.services(), here);
    b.arrangement().setViewMode(ViewMode::List);
    b.arrangement().setSortKey(SortKey::Name);
    b.arrangement().setAscending(true);
    b.navigate(dir.filePath(QStringLiteral("sorted")), true);
    QTRY_VERIFY_WITH_TIMEOUT(b.arrangement().folderView().has_value(), 60000);
    QCOMPARE(b.arrangement().viewMode(), ViewMode::Columns);
    QCOMPARE(b.arrangement().sortKey(), SortKey::Size);
    QCOMPARE(b.arrangement().ascending(), false);
    QTRY_COMPARE_WITH_TIMEOUT(names(b.entries()), QStringList({"big.txt", "small.txt"}), 60000);
    b.navigate(dir.filePath(QStringLiteral("plain")), true);
    QVERIFY(!b.arrangement().folderView());
    QCOMPARE(b.arrangement().viewMode(), ViewMode::List);
    QCOMPARE(b.arrangement().sortKey(), SortKey::Name);
  }

  // The folder's settings are read on a worker thread: while the enclosing folder's .DS_Store
  // (a pipe nobody writes to yet, as a stalled disk would be) is still being read, the folder is
  // listed and its rows shown; its settings apply once the bytes come.
  void theFolderShowsWhileItsSettingsAreRead() {
    test::RealEngine engine;
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("Photos/small.txt")), "1");
    writeFile(dir.filePath(QStringLiteral("Photos/big.txt")), "12345");
    const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral(".DS_Store")));
    QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
    // Whatever happens, the reader is let go before the test ends.
    auto release = qScopeGuard([&] {
      const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    });
    test::BrowserParts t;
    ConnectionItem here;
    here.id = QStringLiteral("local");
    here.source = QStringLiteral("local");
    here.supported = true;
    BrowserState b(t.services(), here);
    b.arrangement().setViewMode(ViewMode::List);
    b.arrangement().setTableSort(SortKey::Name, true);
    b.navigate(dir.filePath(QStringLiteral("Photos")), true);
    QTRY_VERIFY_WITH_TIMEOUT(b.listing() && !b.loading(), 60000);
    QCOMPARE(names(b.entries()), QStringList({"big.txt", "small.txt"}));
    QVERIFY(b.folder().readingSettings());
    QVERIFY(!b.arrangement().folderView());
    // The bytes come: the enclosing folder's record of "Photos" applies.
    QFile writer(QFile::decodeName(pipe));
    QVERIFY(writer.open(QIODevice::WriteOnly));
    writer.write(settingsFile(QStringLiteral("Photos"), "clmv"));
    writer.close();
    QTRY_VERIFY_WITH_TIMEOUT(b.arrangement().folderView().has_value(), 60000);
    QVERIFY(!b.folder().readingSettings());
    QCOMPARE(b.arrangement().viewMode(), ViewMode::Columns);
    QCOMPARE(b.arrangement().sortKey(), SortKey::Size);
  }

  // An sftp peer: the listed .DS_Store of 1,048,575 bytes is fetched through the engine (into
  // its preview cache) and applied.
  void browserOnAnSftpPeer() {
    test::RealEngine engine;
    QTemporaryDir served;
    writeFile(served.filePath(QStringLiteral("shots/.DS_Store")),
              settingsFile(".", "glyv", 1048575));
    writeFile(served.filePath(QStringLiteral("shots/a.jpg")), "1");
    writeFile(served.filePath(QStringLiteral("shots/b.jpg")), "123");
    test::SftpPeer peer(test::SftpOptions{served.path(), QStringLiteral("u"), QStringLiteral("p")});
    QVERIFY2(peer.up(), qPrintable(peer.error()));
    test::addRemotes(peer.section("peer"));
    test::BrowserParts t;
    ConnectionItem item;
    item.id = QStringLiteral("rclone:peer");
    item.source = QStringLiteral("rclone");
    item.backend = QStringLiteral("sftp");
    item.supported = true;
    BrowserState b(t.services(), item);
    QVERIFY(b.folder().macStorage());
    b.navigate(QStringLiteral("shots"), true);
    QTRY_VERIFY_WITH_TIMEOUT(b.arrangement().folderView().has_value(), 60000);
    QCOMPARE(describe(b.arrangement().folderView()),
             QStringLiteral("mode=gallery sort=size ascending=no"));
    QTRY_COMPARE_WITH_TIMEOUT(names(b.entries()), QStringList({"b.jpg", "a.jpg"}), 60000);
  }
};

QTEST_GUILESS_MAIN(FinderViewTest)

#include "FinderViewTest.moc"
