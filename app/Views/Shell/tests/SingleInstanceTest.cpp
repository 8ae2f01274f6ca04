// A second launch of VantrelFS hands its link to the running instance and exits without
// starting an engine.
#include <QCoreApplication>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include "Views/Shell/SingleInstance.h"
#include "testsupport/TestSupport.h"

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
