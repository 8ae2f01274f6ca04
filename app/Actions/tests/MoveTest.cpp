// Moves through the browser's transfers against the real engine: the engine writes the
// "transfer" event before its reply, and the transfer is listed once; the file arrives; the end
// of the move tells both the destination and the source connection's root to list again. A
// refused move shows the engine's words in the shared error.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "Browser/BrowserTransfers.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

class MoveTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  void aMoveIsListedOnceAndArrives() {
    RealEngine engine;
    QDir disk(engine.diskFolder());
    QVERIFY(disk.mkpath(QStringLiteral("a")) && disk.mkpath(QStringLiteral("b")));
    QFile f(disk.filePath(QStringLiteral("a/f.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("moved");
    f.close();

    BrowserParts t;
    BrowserParts& s = t;
    std::optional<std::optional<Transfer>> got;
    s.browserTransfers().move(QStringLiteral("rclone:disk"), {QStringLiteral("a/f.txt")},
                              QStringLiteral("b"),
                              [&](std::optional<Transfer> transfer) { got = transfer; });
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 60000);
    QVERIFY(got->has_value());
    const QString id = (*got)->id;
    QCOMPARE((*got)->kind, QStringLiteral("move"));
    int listed = 0;
    for (const Transfer& tr : s.transfers().records()) listed += tr.id == id;
    QCOMPARE(listed, 1);
    QTRY_VERIFY_WITH_TIMEOUT(
        s.session().changeCount({QStringLiteral("rclone:disk"), QStringLiteral("b")}) == 1, 60000);
    QCOMPARE(s.session().changeCount({QStringLiteral("rclone:disk"), QString()}), 1);
    QVERIFY(QFile::exists(disk.filePath(QStringLiteral("b/f.txt"))));
    QVERIFY(!QFile::exists(disk.filePath(QStringLiteral("a/f.txt"))));
    listed = 0;
    for (const Transfer& tr : s.transfers().records()) listed += tr.id == id;
    QCOMPARE(listed, 1);
    QVERIFY(!s.session().error());

    // Nothing to move: the engine refuses, and says so in the shared error.
    got.reset();
    s.browserTransfers().move(QStringLiteral("rclone:disk"), {}, QStringLiteral("b"),
                              [&](std::optional<Transfer> transfer) { got = transfer; });
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 60000);
    QVERIFY(!got->has_value());
    QCOMPARE(s.session().error(), std::optional<QString>(QStringLiteral("nothing to move")));
  }
};

QTEST_GUILESS_MAIN(MoveTest)
#include "MoveTest.moc"
