// The test peers the application's tests start through the testpeer program: rclone's sftp
// server (a folder of its own or a given one, with a bandwidth limit) and moto's S3 server, each
// judged by a client of its own kind, on ports the servers chose themselves, and gone once the
// object that started them is.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "Actions/tests/Peers.h"

using namespace vfsapp;

namespace {

// What `rclone lsf` lists at the root of the remote `peer` in the given sections.
QString listed(const QByteArray& sections) {
  QTemporaryDir dir;
  QFile conf(dir.filePath(QStringLiteral("rclone.conf")));
  if (!conf.open(QIODevice::WriteOnly)) return QStringLiteral("no rclone.conf");
  conf.write(sections);
  conf.close();
  QProcess lsf;
  lsf.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  lsf.start(QStringLiteral("rclone"), {QStringLiteral("lsf"), QStringLiteral("peer:"),
                                       QStringLiteral("--config"), conf.fileName()});
  lsf.waitForFinished(120000);
  return QString::fromUtf8(lsf.readAllStandardOutput()).trimmed();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

bool running(pid_t pid) { return ::kill(pid, 0) == 0; }

}  // namespace

class TestPeerTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void sftpServesItsFolder_data() {
    QTest::addColumn<bool>("ownFolder");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("bwlimit");
    QTest::newRow("a folder of its own") << true << QStringLiteral("alice") << QString();
    QTest::newRow("a given folder, slowed") << false << QStringLiteral("u") << QStringLiteral("1M");
  }
  void sftpServesItsFolder() {
    QFETCH(bool, ownFolder);
    QFETCH(QString, user);
    QFETCH(QString, bwlimit);
    QTemporaryDir given;
    test::SftpPeer peer(test::SftpOptions{ownFolder ? QString() : given.path(), user,
                                          QStringLiteral("s3cret"), bwlimit});
    QVERIFY2(peer.up(), qPrintable(peer.error()));
    QVERIFY(peer.port() > 0);
    QCOMPARE(peer.user(), user);
    if (!ownFolder) QCOMPARE(peer.folder(), given.path());
    writeFile(QDir(peer.folder()).filePath(QStringLiteral("hello.txt")), "hi");
    QCOMPARE(listed(peer.section("peer")), QStringLiteral("hello.txt"));
  }

  // Each server binds a port of its own choosing: peers started together never share one.
  void peersStartedTogetherEachGetTheirOwnPort() {
    test::SftpPeer first(test::SftpOptions{});
    test::SftpPeer second(test::SftpOptions{});
    test::MotoPeer moto;
    QVERIFY2(first.up(), qPrintable(first.error()));
    QVERIFY2(second.up(), qPrintable(second.error()));
    QVERIFY2(moto.up(), qPrintable(moto.error()));
    QVERIFY(first.port() != second.port());
    QVERIFY(first.folder() != second.folder());
    writeFile(QDir(second.folder()).filePath(QStringLiteral("second.txt")), "2");
    QCOMPARE(listed(first.section("peer")), QString());
    QCOMPARE(listed(second.section("peer")), QStringLiteral("second.txt"));
    QCOMPARE(moto.boto3("s3.create_bucket(Bucket='photos')\n"
                        "print(json.dumps([b['Name'] for b in s3.list_buckets()['Buckets']]))"),
             QByteArray(R"(["photos"])"));
  }

  // The server and the folder a peer made for itself go with the object.
  void aPeerStopsItsServer() {
    pid_t served = 0;
    QString folder;
    {
      test::TestPeer peer(QStringLiteral("sftp"),
                          {QStringLiteral("--user"), QStringLiteral("alice"),
                           QStringLiteral("--pass"), QStringLiteral("pw")});
      QVERIFY2(peer.error().isEmpty(), qPrintable(peer.error()));
      served = pid_t(peer.value("servePid").toLongLong());
      folder = peer.value("dir");
      QVERIFY(served > 0);
      QVERIFY(running(served));
      QVERIFY(QDir(folder).exists());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!running(served), 60000);
    QVERIFY(!QDir(folder).exists());
  }
};

QTEST_GUILESS_MAIN(TestPeerTest)

#include "TestPeerTest.moc"
