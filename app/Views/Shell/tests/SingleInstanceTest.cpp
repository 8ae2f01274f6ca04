// A second launch of VantrelFS hands its link to the running instance and exits without
// starting an engine; another account's instance and another account's launches are never
// heard (as root, with a system account of the test support; skipped otherwise).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QtTest>

#include "Views/Shell/SingleInstance.h"
#include "testsupport/TestSupport.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

using namespace vfsapp;

namespace {

// This test program run as the other account: it either sends a link to the socket named by
// VANTRELFS_TEST_SEND_TO and waits until the other end closes, or listens as an instance at
// VANTRELFS_TEST_LISTEN_AT (open to every account), says "listening" and prints each link heard
// until its input ends.
const char* const kSendTo = "VANTRELFS_TEST_SEND_TO";
const char* const kListenAt = "VANTRELFS_TEST_LISTEN_AT";

int sendAsAnotherUser(const char* path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path, sizeof(address.sun_path) - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return 2;
  const char link[] = "vantrelfs://open?connection=local&path=/foreign\n";
  if (::write(fd, link, sizeof(link) - 1) < 0) return 0;  // already cut off
  char buffer[256];
  while (::read(fd, buffer, sizeof(buffer)) > 0) {}  // until the instance closes the connection
  return 0;
}

int listenAsAnotherUser(int argc, char** argv, const char* path) {
  QCoreApplication app(argc, argv);
  SingleInstance instance(QString::fromLocal8Bit(path));
  if (instance.handOverOrListen({}) || !instance.listening()) return 2;
  ::chmod(path, 0777);
  QObject::connect(&instance, &SingleInstance::linkReceived, [](const QString& link) {
    std::printf("link %s\n", qPrintable(link));
    std::fflush(stdout);
  });
  std::printf("listening\n");
  std::fflush(stdout);
  // The test closes our input to end us.
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char c;
    if (::read(STDIN_FILENO, &c, 1) <= 0) app.quit();
  });
  return app.exec();
}

// A folder every account can reach, for a socket both accounts use.
bool openToAll(const QTemporaryDir& dir) {
  return ::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0;
}

// Where a folder open to every account can be made: the temporary folder when other accounts
// can pass through it and every folder above it, else /tmp, the folder the system shares between
// accounts (a TMPDIR only its owner can enter is a common choice).
QString sharedTempRoot() {
  const QString temp = QDir::tempPath();
  for (QString p = temp;; p = QFileInfo(p).path()) {
    struct stat st {};
    if (::stat(QFile::encodeName(p).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
      return QStringLiteral("/tmp");
    if (p == QLatin1String("/")) break;
  }
  return temp;
}

// The longest path a local socket can have.
constexpr int kSocketPathMax = int(sizeof(sockaddr_un{}.sun_path)) - 1;

}  // namespace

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
    // A short name: the socket's path below it must stay within a local socket's limit.
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/si-XXXXXX"));
    QVERIFY(scratch.isValid());
    const int longest = int(QFile::encodeName(scratch.path()).size()) +
                        int(qstrlen("/tmp/io.vantrel.VantrelFS-/io.vantrel.VantrelFS.instance")) +
                        int(QByteArray::number(::getuid()).size());
    if (longest > kSocketPathMax)
      QSKIP("the temporary folder's path is too long for a local socket below it");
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

  // An instance of another account that listens where ours would: our launch never hands its
  // link to it (the guard checks who listens) and listens itself instead.
  void anotherAccountsInstanceGetsNoLink() {
    QString why;
    const auto other = test::otherAccount(&why);
    if (!other) QSKIP(qPrintable(why));
    QTemporaryDir dir(sharedTempRoot() + QStringLiteral("/vantrelfs-shared-XXXXXX"));
    QVERIFY(openToAll(dir));
    const QString name = dir.filePath(QStringLiteral("instance"));
    QProcess foreign;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kListenAt), name);
    foreign.setProcessEnvironment(env);
    const QStringList command = test::runAs(*other, QCoreApplication::applicationFilePath(), {});
    foreign.start(command.first(), command.mid(1));
    QVERIFY(QTest::qWaitFor(
        [&] { return foreign.canReadLine() || foreign.state() == QProcess::NotRunning; }, 60000));
    QCOMPARE(foreign.readLine(), QByteArray("listening\n"));

    SingleInstance ours(name);
    QVERIFY(!ours.handOverOrListen({QStringLiteral("vantrelfs://open?connection=local")}));
    QVERIFY(ours.listening());
    foreign.closeWriteChannel();
    QVERIFY(QTest::qWaitFor([&] { return foreign.state() == QProcess::NotRunning; }, 60000));
    QCOMPARE(foreign.readAllStandardOutput(), QByteArray());  // heard no link
  }

  // Another account's launch that reaches our socket is cut off unheard; ours after it is heard.
  void anotherAccountsLaunchIsNotHeard() {
    QString why;
    const auto other = test::otherAccount(&why);
    if (!other) QSKIP(qPrintable(why));
    QTemporaryDir dir(sharedTempRoot() + QStringLiteral("/vantrelfs-shared-XXXXXX"));
    QVERIFY(openToAll(dir));
    const QString name = dir.filePath(QStringLiteral("instance"));
    SingleInstance ours(name);
    QVERIFY(!ours.handOverOrListen({}));
    QSignalSpy received(&ours, &SingleInstance::linkReceived);
    // The socket open to every account, as a careless umask or folder would leave it.
    QVERIFY(::chmod(QFile::encodeName(name).constData(), 0777) == 0);

    QProcess foreign;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kSendTo), name);
    foreign.setProcessEnvironment(env);
    const QStringList command = test::runAs(*other, QCoreApplication::applicationFilePath(), {});
    foreign.start(command.first(), command.mid(1));
    // It ends once our instance has closed its connection.
    QVERIFY(QTest::qWaitFor([&] { return foreign.state() == QProcess::NotRunning; }, 60000));
    QCOMPARE(foreign.exitCode(), 0);  // it did reach the socket

    SingleInstance second(name);
    QVERIFY(second.handOverOrListen({QStringLiteral("vantrelfs://open?connection=local")}));
    QVERIFY(QTest::qWaitFor([&] { return received.size() >= 1; }, 30000));
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("vantrelfs://open?connection=local"));
  }
};

int main(int argc, char** argv) {
  if (const char* path = std::getenv(kSendTo)) return sendAsAnotherUser(path);
  if (const char* path = std::getenv(kListenAt)) return listenAsAnotherUser(argc, argv, path);
  QCoreApplication app(argc, argv);
  SingleInstanceTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "SingleInstanceTest.moc"
