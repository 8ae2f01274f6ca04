// What the engine client does with a child that misbehaves on its output: a line that never ends
// and a first "hello" that is never answered both end the child as a failure, with the status
// (the banner) saying why, instead of growing without bound or starting forever.
#include <signal.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "Client/Empty.h"
#include "Client/Engine.h"
#include "Client/LineReader.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// An executable shell script standing in for the engine (nothing real writes such output).
QString script(const QTemporaryDir& dir, const QByteArray& body) {
  const QString path = dir.filePath(QStringLiteral("engine.sh"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write("#!/bin/sh\n" + body + "\n");
  f.close();
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return path;
}

bool gone(qint64 pid) {
  return QTest::qWaitFor([pid] { return ::kill(pid_t(pid), 0) != 0; }, 30000);
}

}  // namespace

class EngineLimitsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  // The reader keeps at most its limit of one line, however the bytes come.
  void readerStopsPastItsLimit_data() {
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<bool>("overflowed");
    QTest::newRow("a line at the limit")
        << QList<QByteArray>{"12345678\n"} << QList<QByteArray>{"12345678"} << false;
    QTest::newRow("one byte more, unfinished")
        << QList<QByteArray>{"123456789"} << QList<QByteArray>{} << true;
    QTest::newRow("one byte more, finished in the same read")
        << QList<QByteArray>{"ok\n123456789\n"} << QList<QByteArray>{"ok"} << true;
    QTest::newRow("one byte more over three reads")
        << QList<QByteArray>{"1234", "5678", "9\n"} << QList<QByteArray>{} << true;
    QTest::newRow("nothing read after it")
        << QList<QByteArray>{"123456789", "\nlater\n"} << QList<QByteArray>{} << true;
  }
  void readerStopsPastItsLimit() {
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(bool, overflowed);
    LineReader reader(8);
    QList<QByteArray> got;
    for (const QByteArray& r : reads) got += reader.append(r);
    QCOMPARE(got, lines);
    QCOMPARE(reader.overflowed(), overflowed);
    reader.reset();
    QCOMPARE(reader.append("again\n"), QList<QByteArray>{"again"});
  }

  // One byte past 256 MiB without a newline: the child is ended, waiting calls fail, the status
  // is failed (the banner shows) and a start (the banner's restart) runs a new child.
  void lineLongerThanTheLimitEndsTheEngine() {
    QTemporaryDir dir;
    ScopedEnv env;
    env.set("VANTRELFS_BIN", script(dir, "head -c " + QByteArray::number(LineReader::kMaxLine + 1) +
                                             " /dev/zero | tr '\\000' x\nexec cat >/dev/null"));
    Engine engine;
    engine.setHelloTimeout(600000);  // only the line ends this child
    engine.start();
    const qint64 first = engine.childPid();
    QVERIFY(first > 0);
    Capture<Empty> waiting;
    engine.call<Empty>(QStringLiteral("list"), Empty{}, this, waiting.sink());
    QVERIFY(
        QTest::qWaitFor([&] { return engine.status().kind == Engine::Status::Failed; }, 120000));
    const QString reason = QStringLiteral("The engine sent a line longer than 256 MiB.");
    QCOMPARE(engine.status().text, reason);
    QVERIFY(waiting.wait());
    QCOMPARE(waiting.reply().error().description(), reason);
    QCOMPARE(engine.childPid(), 0);
    QVERIFY(gone(first));

    engine.start();
    QCOMPARE(engine.status().kind, Engine::Status::Starting);
    QVERIFY(engine.childPid() > 0 && engine.childPid() != first);
  }

  // A child that never answers its first "hello", or answers it with bytes that aren't UTF-8,
  // is ended after the time-out; the status says so, and the banner's restart starts a new one.
  void unansweredHelloFailsAfterTheTimeOut_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("no answer") << QByteArray("exec cat >/dev/null");
    // Every request, "hello" included, is answered with a byte that isn't UTF-8.
    QTest::newRow("not UTF-8") << QByteArray(
        "while read -r line; do\n"
        "  id=${line#*\"id\":}; id=${id%%,*}\n"
        "  printf '{\"id\":%s,\"result\":{\"version\":\"\\377\",\"rclone\":\"\",\"root\":"
        "\"/\",\"pid\":1}}\\n' \"$id\"\n"
        "done");
  }
  void unansweredHelloFailsAfterTheTimeOut() {
    QFETCH(QByteArray, body);
    QTemporaryDir dir;
    ScopedEnv env;
    env.set("VANTRELFS_BIN", script(dir, body));
    Engine engine;
    QCOMPARE(Engine::kHelloTimeoutMs, 30000);
    engine.setHelloTimeout(2000);
    engine.start();
    const qint64 first = engine.childPid();
    Capture<Empty> waiting;
    engine.call<Empty>(QStringLiteral("list"), Empty{}, this, waiting.sink());
    QVERIFY(QTest::qWaitFor([&] { return engine.status().kind == Engine::Status::Failed; }, 60000));
    const QString reason = QStringLiteral("The engine didn't answer within 2 seconds.");
    QCOMPARE(engine.status().text, reason);
    QVERIFY(waiting.wait());
    QCOMPARE(waiting.reply().error().description(), reason);
    QVERIFY(!engine.hello().has_value());
    QVERIFY(gone(first));

    engine.start();
    QCOMPARE(engine.status().kind, Engine::Status::Starting);
    QVERIFY(engine.childPid() > 0 && engine.childPid() != first);
  }
};

QTEST_GUILESS_MAIN(EngineLimitsTest)
#include "EngineLimitsTest.moc"
