// The thumbnail updater: pictures of the rows shown are put on the file list as they come (one
// row's picture role at a time, never a reset), kept pictures at once, rows that stop showing lose
// their requests and pictures, a picture finds its row after a re-sort, and the updater outlives
// the file list.
#include <QAtomicInt>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "Browser/FileListModel.h"
#include "Browser/ThumbnailChain.h"
#include "Browser/ThumbnailUpdater.h"
#include "Browser/Thumbnails.h"
#include "Client/Engine.h"
#include "testsupport/TestSupport.h"

namespace vfsapp {

using namespace vfsapp::test;

namespace {

Entry file(const QString& name, qint64 size = 1000) {
  Entry e;
  e.name = name;
  e.path = QStringLiteral("/p/") + name;
  e.size = size;
  return e;
}

Entry folder(const QString& name) {
  Entry e = file(name, 0);
  e.isDir = true;
  return e;
}

// Draws a wide red picture (2:1) of the asked size, counting its calls; a name with "slow" is
// drawn only once `release` is set, or given up when its request is dropped.
struct Chain {
  std::shared_ptr<QAtomicInt> calls = std::make_shared<QAtomicInt>(0);
  std::shared_ptr<std::atomic_bool> release = std::make_shared<std::atomic_bool>(false);
  ThumbnailChain chain() const {
    return {[calls = calls, release = release](const QString&, const QString& name, int pixels) {
      calls->fetchAndAddOrdered(1);
      while (name.contains(QLatin1String("slow")) && !release->load()) {
        if (ThumbnailChain::stopped()) return QImage();
        QThread::msleep(5);
      }
      QImage image(pixels, pixels / 2, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::red);
      return image;
    }};
  }
};

// The rows dataChanged reported, each checked to be one cell with only `role`.
QList<int> changedRows(const QSignalSpy& spy, int role) {
  QList<int> rows;
  for (const QList<QVariant>& signal : spy) {
    const auto first = signal[0].value<QModelIndex>();
    const auto last = signal[1].value<QModelIndex>();
    if (first != last || first.column() != 0 || signal[2].value<QList<int>>() != QList<int>{role})
      return {-1};
    rows << first.row();
  }
  return rows;
}

}  // namespace

class ThumbnailUpdaterTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  // Cards of the rows shown arrive one row at a time; what the service keeps comes at once.
  void picturesArePushed() {
    Engine engine;
    Chain drawn;
    Thumbnails thumbs(engine, drawn.chain());
    FileListModel files({{QStringLiteral("Name"), {}}});
    files.setRecords({file(QStringLiteral("a.png")), folder(QStringLiteral("b.png")),
                      file(QStringLiteral("c.png"))});
    ThumbnailUpdater updater(thumbs, QStringLiteral("local"), files, 64,
                             ThumbnailUpdater::Shape::Card);
    const int role = FileListModel::pictureRole(64);
    QCOMPARE(updater.role(), role);
    QSignalSpy changed(&files, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&files, &QAbstractItemModel::modelReset);
    for (int row = 0; row < 3; ++row) updater.shown(row, 2.0);
    QVERIFY(!files.index(0, 0).data(role).isValid());  // never inside the call
    QCOMPARE(updater.pending(), qsizetype(2));         // no picture for a folder
    QTRY_COMPARE_WITH_TIMEOUT(updater.pending(), qsizetype(0), 30000);
    QList<int> rows = changedRows(changed, role);
    std::sort(rows.begin(), rows.end());
    QCOMPARE(rows, QList<int>({0, 2}));
    // A card: the frame's size at two pixels a point, the wide picture centred in it.
    const auto card = files.index(0, 0).data(role).value<QImage>();
    QCOMPARE(card.size(), QSize(128, 128));
    QCOMPARE(card.devicePixelRatio(), 2.0);
    QCOMPARE(QColor(card.pixel(64, 64)), QColor(Qt::red));
    QCOMPARE(qAlpha(card.pixel(64, 4)), 0);
    QVERIFY(!files.index(1, 0).data(role).isValid());
    QCOMPARE(files.picture(2, 64).size(), QSize(128, 128));

    // Shown again: nothing asked, nothing reported.
    changed.clear();
    for (int row = 0; row < 3; ++row) updater.shown(row, 2.0);
    QCOMPARE(updater.pending(), qsizetype(0));
    // Rows that stop showing lose their pictures (reported); back in view, the service's
    // picture is put on the row before shown() returns, without drawing it again.
    updater.keepOnly({QStringLiteral("/p/c.png")});
    QCOMPARE(changedRows(changed, role), QList<int>({0}));
    QVERIFY(!files.index(0, 0).data(role).isValid());
    changed.clear();
    updater.shown(0, 1.0);
    QCOMPARE(files.picture(0, 64).size(), QSize(64, 64));
    QCOMPARE(updater.pending(), qsizetype(0));
    QCOMPARE(drawn.calls->loadRelaxed(), 2);
    QCOMPARE(reset.size(), 0);
  }

  // A row scrolled away before its picture came: its drawing is dropped and nothing is put on
  // the list; a picture asked for before a re-sort lands on its row where the row is now, and a
  // row whose file changed meanwhile gets no picture of the old file.
  void requestsFollowTheRows() {
    Engine engine;
    Chain drawn;
    Thumbnails thumbs(engine, drawn.chain());
    thumbs.setPixelRatio(1.0);
    FileListModel files({{QStringLiteral("Name"), {}}});
    files.setRecords({file(QStringLiteral("slow-a.png")), file(QStringLiteral("slow-b.png")),
                      file(QStringLiteral("slow-c.png"))});
    ThumbnailUpdater updater(thumbs, QStringLiteral("local"), files, 640,
                             ThumbnailUpdater::Shape::Plain);
    QSignalSpy changed(&files, &QAbstractItemModel::dataChanged);
    for (int row = 0; row < 3; ++row) updater.shown(row, 1.0);
    updater.keepOnly({QStringLiteral("/p/slow-b.png"), QStringLiteral("/p/slow-c.png")});
    QCOMPARE(updater.pending(), qsizetype(2));
    // Re-sorted: c first; b's file changes size.
    Entry b = file(QStringLiteral("slow-b.png"), 2000);
    files.setRecords({file(QStringLiteral("slow-c.png")), b});
    changed.clear();
    drawn.release->store(true);
    QTRY_COMPARE_WITH_TIMEOUT(updater.pending(), qsizetype(0), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 30000);
    QCOMPARE(changedRows(changed, FileListModel::pictureRole(640)), QList<int>({0}));
    QCOMPARE(files.picture(0, 640).size(), QSize(640, 320));  // held as made
    QVERIFY(files.picture(1, 640).isNull());
    QCOMPARE(files.pictureCount(640), qsizetype(1));
    // The new file is asked for when its row shows.
    updater.shown(1, 1.0);
    QTRY_VERIFY_WITH_TIMEOUT(!files.picture(1, 640).isNull(), 30000);
  }

  // A view is taken down after the browser's state: its updater outlives the file list, and a
  // picture that comes after the list went is dropped.
  void outlivesTheFileList() {
    Engine engine;
    Chain drawn;
    Thumbnails thumbs(engine, drawn.chain());
    auto files = std::make_unique<FileListModel>(
        QList<ListModel<Entry>::Column>{{QStringLiteral("Name"), {}}});
    files->setRecords({file(QStringLiteral("slow-a.png")), file(QStringLiteral("b.png"))});
    auto updater = std::make_unique<ThumbnailUpdater>(thumbs, QStringLiteral("local"), *files, 64,
                                                      ThumbnailUpdater::Shape::Card);
    updater->shown(0, 1.0);
    updater->shown(1, 1.0);
    QTRY_VERIFY_WITH_TIMEOUT(!files->picture(1, 64).isNull(), 30000);
    files.reset();
    drawn.release->store(true);
    QTRY_COMPARE_WITH_TIMEOUT(updater->pending(), qsizetype(0), 30000);
    updater->shown(0, 1.0);
    updater->keepOnly({});
    updater.reset();
    QCOMPARE(thumbs.cachedCount(), qsizetype(2));
  }
};

}  // namespace vfsapp

QTEST_MAIN(vfsapp::ThumbnailUpdaterTest)
#include "ThumbnailUpdaterTest.moc"
