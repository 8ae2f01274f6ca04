// A second launch of VantrelFS hands its link to the running instance and exits without
// starting an engine.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include "Views/Shell/SingleInstance.h"
#include "testsupport/TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace vfsapp;

class SingleInstanceTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  void secondLaunchHandsOverItsLink() {
    const QString name =
        QStringLiteral("vantrelfs-test-%1").arg(QCoreApplication::applicationPid());
    SingleInstance first(name);
    QVERIFY(!first.handOverOrListen({}));
    QVERIFY(first.listening());
    QSignalSpy received(&first, &SingleInstance::linkReceived);

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VANTRELFS_INSTANCE_NAME"), name);
    // Would fail loudly if the second launch tried to start an engine.
    env.insert(QStringLiteral("VANTRELFS_BIN"), QStringLiteral("/nonexistent/vantrelfs"));
    second.setProcessEnvironment(env);
    const QString link = QStringLiteral("vantrelfs://open?connection=local&path=/tmp");
    second.start(QStringLiteral(VANTRELFS_APP_BIN), {link});
    QVERIFY(second.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 60000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(QTest::qWaitFor([&] { return received.size() >= 1; }, 30000));
    QCOMPARE(received.at(0).at(0).toString(), link);
  }

  void plainSecondLaunchAsksToBeShown() {
    const QString name =
        QStringLiteral("vantrelfs-test-plain-%1").arg(QCoreApplication::applicationPid());
    SingleInstance first(name);
    QVERIFY(!first.handOverOrListen({}));
    QSignalSpy received(&first, &SingleInstance::linkReceived);
    SingleInstance second(name);
    QVERIFY(second.handOverOrListen({}));
    QVERIFY(!second.listening());
    QVERIFY(QTest::qWaitFor([&] { return received.size() >= 1; }, 30000));
    QCOMPARE(received.at(0).at(0).toString(), QString());
  }

  // The socket lives in a folder only this user can enter: $XDG_RUNTIME_DIR when it is that,
  // else a 0700 folder of our own in the temporary folder; a folder of that name that is open
  // to others is never used (no guard at all rather than one another account can answer).
  void socketLivesInAPrivateFolder_data() {
    QTest::addColumn<int>("runtimeMode");  // 0: XDG_RUNTIME_DIR unset
    QTest::addColumn<int>("ownMode");      // 0: the own folder doesn't exist yet
    QTest::addColumn<QString>("where");    // "runtime", "own" or "" (no guard)
    QTest::newRow("private runtime folder") << 0700 << 0 << "runtime";
    QTest::newRow("runtime folder open to others") << 0755 << 0 << "own";
    QTest::newRow("no runtime folder") << 0 << 0 << "own";
    QTest::newRow("own folder open to others") << 0 << 0777 << "";
  }
  void socketLivesInAPrivateFolder() {
    QFETCH(int, runtimeMode);
    QFETCH(int, ownMode);
    QFETCH(QString, where);
    QTemporaryDir scratch;
    test::ScopedEnv env;
    env.unset("VANTRELFS_INSTANCE_NAME");
    env.set("TMPDIR", scratch.filePath(QStringLiteral("tmp")));
    QVERIFY(QDir(scratch.path()).mkpath(QStringLiteral("tmp")));
    const QString runtime = scratch.filePath(QStringLiteral("run"));
    if (runtimeMode) {
      QVERIFY(QDir().mkpath(runtime));
      QVERIFY(::chmod(QFile::encodeName(runtime).constData(), mode_t(runtimeMode)) == 0);
      env.set("XDG_RUNTIME_DIR", runtime);
    } else {
      env.unset("XDG_RUNTIME_DIR");
    }
    const QString own = scratch.filePath(QStringLiteral("tmp/io.vantrel.VantrelFS-%1"))
                            .arg(QString::number(::getuid()));
    if (ownMode) {
      QVERIFY(QDir().mkpath(own));
      QVERIFY(::chmod(QFile::encodeName(own).constData(), mode_t(ownMode)) == 0);
    }

    const QString name = SingleInstance::defaultName();
    if (where.isEmpty()) {
      QCOMPARE(name, QString());
      SingleInstance alone(name);
      QVERIFY(!alone.handOverOrListen({}));
      QVERIFY(!alone.listening());
      return;
    }
    const QString folder = where == QLatin1String("runtime") ? runtime : own;
    QCOMPARE(name, folder + QStringLiteral("/io.vantrel.VantrelFS.instance"));
    QVERIFY(SingleInstance::isPrivateFolder(folder));
    SingleInstance first(name);
    QVERIFY(!first.handOverOrListen({}));
    QVERIFY(first.listening());
    QSignalSpy received(&first, &SingleInstance::linkReceived);
    SingleInstance second(name);
    QVERIFY(second.handOverOrListen({QStringLiteral("vantrelfs://open?connection=local")}));
    QVERIFY(QTest::qWaitFor([&] { return received.size() >= 1; }, 30000));
  }

  // A connection that sends more than any launch would is cut off, and what it was sending is
  // never taken as a link; the next launch is heard as usual.
  void oversizedLinkIsCutOff() {
    const QString name =
        QStringLiteral("vantrelfs-test-cap-%1").arg(QCoreApplication::applicationPid());
    SingleInstance first(name);
    QVERIFY(!first.handOverOrListen({}));
    QSignalSpy received(&first, &SingleInstance::linkReceived);

    QLocalSocket flood;
    flood.connectToServer(name);
    QVERIFY(flood.waitForConnected(30000));
    flood.write("vantrelfs://open?connection=local&path=/" +
                QByteArray(SingleInstance::kMaxBytes, 'a') + '\n');
    QVERIFY(
        QTest::qWaitFor([&] { return flood.state() == QLocalSocket::UnconnectedState; }, 30000));
    QCOMPARE(received.size(), 0);

    SingleInstance second(name);
    QVERIFY(second.handOverOrListen({QStringLiteral("vantrelfs://open?connection=local")}));
    QVERIFY(QTest::qWaitFor([&] { return received.size() >= 1; }, 30000));
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("vantrelfs://open?connection=local"));
  }

  void staleSocketIsReplaced() {
    const QString name =
        QStringLiteral("vantrelfs-test-stale-%1").arg(QCoreApplication::applicationPid());
    {
      SingleInstance crashed(name);
      QVERIFY(!crashed.handOverOrListen({}));
    }
    SingleInstance next(name);
    QVERIFY(!next.handOverOrListen({}));
    QVERIFY(next.listening());
  }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
