// The engine client against the scripted fake engine: framing, replies, cancellation, exits,
// restarts and giving up; and two facts of the real engine it relies on.
#include <signal.h>

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "Client/Empty.h"
#include "Client/Engine.h"
#include "Client/LineReader.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

struct Echo {
  QString text;
  static void members(auto& self, auto& v) { v("text", self.text); }
};

// A JSON value as text, for comparisons: a string's own text, anything else compact JSON.
QString text(const Json& j) {
  return QString::fromStdString(j.is_string() ? j.get<std::string>() : j.dump());
}

// A step that answers with a fixed result.
Json answer(const Json& result) { return {{"result", result}}; }

bool waitForStatus(const Engine& engine, Engine::Status::Kind kind, int limitMs = 30000) {
  return QTest::qWaitFor([&] { return engine.status().kind == kind; }, limitMs);
}

}  // namespace

class EngineTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  void lineReaderCutsLines_data() {
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::newRow("split inside a line") << QList<QByteArray>{"{\"id\":1,", "\"result\":{}}\n"}
                                         << QList<QByteArray>{"{\"id\":1,\"result\":{}}"};
    QTest::newRow("two lines in one read")
        << QList<QByteArray>{"a\nb\n"} << QList<QByteArray>{"a", "b"};
    QTest::newRow("blank lines") << QList<QByteArray>{"\n\na\n\n"} << QList<QByteArray>{"a"};
    QTest::newRow("carriage return stays")
        << QList<QByteArray>{"a\r\n"} << QList<QByteArray>{"a\r"};
    QTest::newRow("unfinished line waits") << QList<QByteArray>{"a\nb"} << QList<QByteArray>{"a"};
  }
  void lineReaderCutsLines() {
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QList<QByteArray>, lines);
    LineReader reader;
    QList<QByteArray> got;
    for (const QByteArray& r : reads) got += reader.append(r);
    QCOMPARE(got, lines);
  }

  // A long line is handed over in the reads it came in: a read without a newline is kept as it
  // is, never copied into a growing array on the main thread; small reads are gathered.
  void longLineComesInItsPieces() {
    LineReader reader;
    const QByteArray first(LineReader::kSmallPiece, 'f'), second(LineReader::kSmallPiece, 's');
    QCOMPARE(reader.take("x\n{\"id\":7,").size(), 1);
    QVERIFY(reader.take("\"a\":").isEmpty());  // small: gathered into the piece before
    QVERIFY(reader.take(first).isEmpty());     // gathered too: the piece before was small
    QVERIFY(reader.take(second).isEmpty());    // a piece of its own, shared
    const QList<LineReader::Line> lines = reader.take("\"end\"}\nnext");
    QCOMPARE(lines.size(), 1);
    const LineReader::Line& line = lines.first();
    QCOMPARE(line.pieces.size(), 3);
    QCOMPARE(line.pieces[0], QByteArray("{\"id\":7,\"a\":") + first);
    QCOMPARE(line.pieces[1].constData(), second.constData());
    const QByteArray whole = QByteArray("{\"id\":7,\"a\":") + first + second + "\"end\"}";
    QCOMPARE(line.size, whole.size());
    QCOMPARE(line.joined(), whole);
    QCOMPARE(line.head(8), QByteArray("{\"id\":7,"));
    QCOMPARE(reader.append("\n"), QList<QByteArray>{"next"});
  }

  // Ids start at 1 with "hello", grow by one, and every request is one line of its own.
  void requestsAreOneLineEach() {
    FakeEngine fake({{"methods", {{"echo", {answer({{"text", "a\nb"}})}}}}});
    Engine engine;
    engine.start();
    Capture<Echo> echo;
    QVERIFY(waitForStatus(engine, Engine::Status::Ready));
    engine.call<Echo>(QStringLiteral("echo"), Echo{QStringLiteral("line\nbreak")}, this,
                      echo.sink());
    QVERIFY(echo.wait());
    QVERIFY(echo.reply().ok());
    QCOMPARE(echo.reply().value().text, QStringLiteral("a\nb"));

    const QList<Json> requests = fake.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(text(requests[0]), QStringLiteral(R"({"id":1,"method":"hello","params":{}})"));
    QCOMPARE(text(requests[1]),
             QStringLiteral(R"({"id":2,"method":"echo","params":{"text":"line\nbreak"}})"));
    QCOMPARE(engine.hello()->version, QStringLiteral("fake"));
  }

  // What comes back: a split reply, engine errors, null results, lines that match nothing.
  void repliesReachTheirCalls() {
    FakeEngine fake(
        {{"methods",
          {{"split", {{{"result", {{"text", "whole"}}}, {"split", true}}}},
           {"refuse", {{{"error", "nothing to copy"}}}},
           {"null", {answer(nullptr)}},
           {"noise",
            {{{"before",
               {"not json", R"({"id":0,"result":{"text":"zero"}})", R"({"id":999,"result":{}})",
                R"({"id":"x","result":{}})", R"({"error":{"text":"no message"},"id":5})"}},
              {"result", {{"text", "after noise"}}}}}}}}});
    Engine engine;
    engine.start();
    QVERIFY(waitForStatus(engine, Engine::Status::Ready));
    Capture<Echo> split, refused, nullRecord, noise;
    Capture<std::optional<Echo>> nullOptional;
    engine.call<Echo>(QStringLiteral("split"), Empty{}, this, split.sink());
    QVERIFY(split.wait());  // alone: the other replies would land inside its line
    engine.call<Echo>(QStringLiteral("refuse"), Empty{}, this, refused.sink());
    engine.call<Echo>(QStringLiteral("null"), Empty{}, this, nullRecord.sink());
    engine.call<std::optional<Echo>>(QStringLiteral("null"), Empty{}, this, nullOptional.sink());
    engine.call<Echo>(QStringLiteral("noise"), Empty{}, this, noise.sink());
    QVERIFY(refused.wait() && nullRecord.wait() && nullOptional.wait() && noise.wait());

    QCOMPARE(split.reply().value().text, QStringLiteral("whole"));
    QCOMPARE(refused.reply().error().kind(), EngineError::Kind::Engine);
    QCOMPARE(refused.reply().error().description(), QStringLiteral("nothing to copy"));
    QCOMPARE(nullRecord.reply().error().kind(), EngineError::Kind::Decode);
    QVERIFY(nullOptional.reply().ok());
    QVERIFY(!nullOptional.reply().value().has_value());
    QCOMPARE(noise.reply().value().text, QStringLiteral("after noise"));
  }

  // A line with both "event" and "id" is an event, handed to the subscribers of its name with its
  // data; the call waits for its real reply.
  void eventsGoToTheirSubscribers() {
    FakeEngine fake(
        {{"methods",
          {{"copy",
            {{{"before",
               {R"({"event":"transfer","id":2,"data":{"id":"t1"}})", R"({"event":"jobs"})"}},
              {"result", {{"text", "reply"}}}}}}}}});
    Engine engine;
    QStringList events;
    engine.subscribe(QStringLiteral("transfer"), this, [&](const Json* data) {
      events << QStringLiteral("transfer");
      QVERIFY(data && data->at("id") == "t1");
    });
    engine.subscribe(QStringLiteral("jobs"), this, [&](const Json* data) {
      events << QStringLiteral("jobs");
      QVERIFY(!data);
    });
    {
      // A subscriber whose context is gone hears nothing.
      QObject gone;
      engine.subscribe(QStringLiteral("transfer"), &gone,
                       [&](const Json*) { events << QStringLiteral("gone"); });
    }
    Capture<Echo> reply;
    engine.call<Echo>(QStringLiteral("copy"), Empty{}, this,
                      reply.sink());  // the child's first request: id 1
    QVERIFY(reply.wait());
    QCOMPARE(events, (QStringList{QStringLiteral("transfer"), QStringLiteral("jobs")}));
    QCOMPARE(reply.reply().value().text, QStringLiteral("reply"));
  }

  void cancelStopsWaitingAndTellsTheEngine() {
    FakeEngine fake({{"methods",
                      {{"slow", {{{"result", {{"text", "late"}}}, {"delayMs", 300}}}},
                       {"quick", {answer({{"text", "q"}})}}}}});
    Engine engine;
    Capture<Echo> slow, quick;
    CallHandle handle = engine.call<Echo>(QStringLiteral("slow"), Empty{}, this, slow.sink());
    CallHandle answered = engine.call<Echo>(QStringLiteral("quick"), Empty{}, this, quick.sink());
    QVERIFY(handle.isWaiting());
    handle.cancel();
    QVERIFY(!handle.isWaiting());
    QVERIFY(!slow.arrived());  // never inside cancel(): from the event loop
    QVERIFY(slow.wait());
    QVERIFY(slow.reply().cancelled());
    QVERIFY(quick.wait());
    answered.cancel();  // after its reply: nothing is sent
    QVERIFY(QTest::qWaitFor(
        [&] { return fake.requests(QStringLiteral("request.cancel")).size() == 1; }));
    const Json cancel = fake.requests(QStringLiteral("request.cancel")).first();
    QCOMPARE(text(cancel["params"]), QStringLiteral(R"({"ID":%1})").arg(handle.id()));
    // The late reply of the cancelled request finds no waiter and changes nothing.
    QTest::qWait(400);
    QVERIFY(slow.reply().cancelled());
    QCOMPARE(fake.requests(QStringLiteral("request.cancel")).size(), 1);
  }

  // A call tied to an object that goes away is cancelled and its continuation never runs.
  void destroyedContextCancelsTheCall() {
    FakeEngine fake({{"methods", {{"slow", {{{"silent", true}}}}}}});
    Engine engine;
    auto* view = new QObject;
    bool ran = false;
    engine.call<Echo>(QStringLiteral("slow"), Empty{}, view, [&](Reply<Echo>) { ran = true; });
    delete view;
    QVERIFY(QTest::qWaitFor(
        [&] { return fake.requests(QStringLiteral("request.cancel")).size() == 1; }));
    QTest::qWait(50);
    QVERIFY(!ran);
  }

  // A waiting call fails when the child exits; the client starts it again and says hello.
  void exitFailsWaitingCallsThenRestarts() {
    FakeEngine fake({{"methods", {{"die", {{{"exit", 3}}}}}}});
    Engine engine;
    engine.start();
    QVERIFY(waitForStatus(engine, Engine::Status::Ready));
    Capture<Echo> dying;
    engine.call<Echo>(QStringLiteral("die"), Empty{}, this, dying.sink());
    QVERIFY(dying.wait());
    QCOMPARE(dying.reply().error().description(), QStringLiteral("The engine stopped (exit 3)."));
    QCOMPARE(engine.status().kind, Engine::Status::Starting);
    QVERIFY(waitForStatus(engine, Engine::Status::Ready));
    QCOMPARE(fake.requests(QStringLiteral("hello")).size(), 2);
  }

  // kill -9 of the child: the waiting call gets the signal number, the next child serves.
  void killedChildGivesExitNine() {
    FakeEngine fake(
        {{"methods", {{"wait", {{{"silent", true}}}}, {"ping", {answer({{"text", "pong"}})}}}}});
    Engine engine;
    engine.start();
    QVERIFY(waitForStatus(engine, Engine::Status::Ready));
    Capture<Echo> waiting;
    engine.call<Echo>(QStringLiteral("wait"), Empty{}, this, waiting.sink());
    QTest::qWait(50);
    QVERIFY(!waiting.arrived());
    QCOMPARE(::kill(pid_t(engine.childPid()), SIGKILL), 0);
    QVERIFY(waiting.wait());
    QCOMPARE(waiting.reply().error().description(), QStringLiteral("The engine stopped (exit 9)."));
    QVERIFY(waitForStatus(engine, Engine::Status::Ready));
    Capture<Echo> ping;
    engine.call<Echo>(QStringLiteral("ping"), Empty{}, this, ping.sink());
    QVERIFY(ping.wait());
    QCOMPARE(ping.reply().value().text, QStringLiteral("pong"));
  }

  // Four exits in a row without a hello give up; each restart waits a second, and a call
  // made meanwhile starts a child at once, ahead of that child's hello.
  void fourQuickExitsGiveUp() {
    const Json silentAll = {{"*", {{{"silent", true}}}}};
    FakeEngine fake(
        {{"runs",
          {{{"methods",
             {{"hello", {{{"silent", true}}}}, {"stop", {{{"delayMs", 100}, {"exit", 7}}}}}}},
           {{"atStart", {{{"delayMs", 200}, {"exit", 7}}}}, {"methods", silentAll}}}}});
    Engine engine;
    QList<Engine::Status> seen;
    connect(&engine, &Engine::statusChanged, this, [&] { seen << engine.status(); });
    Capture<Echo> stopped, early;
    engine.call<Echo>(QStringLiteral("stop"), Empty{}, this, stopped.sink());
    QVERIFY(stopped.wait());
    engine.call<Echo>(QStringLiteral("early"), Empty{}, this, early.sink());  // during the wait
    QVERIFY(early.wait());
    QCOMPARE(early.reply().error().description(), QStringLiteral("The engine stopped (exit 7)."));
    QVERIFY(waitForStatus(engine, Engine::Status::Failed));
    QCOMPARE(engine.status().text,
             QStringLiteral(
                 "The engine keeps stopping (exit 7). See the system log for vantrelfs messages."));
    for (qsizetype i = 0; i + 1 < seen.size(); ++i)
      QCOMPARE(seen[i].kind, Engine::Status::Starting);

    // "early" went to the second child before its hello.
    const QList<Json> requests = fake.requests();
    QVERIFY(requests.size() >= 4);
    QCOMPARE(text(requests[0]["method"]), QStringLiteral("stop"));
    QCOMPARE(text(requests[1]["method"]), QStringLiteral("hello"));
    QCOMPARE(text(requests[2]["method"]), QStringLiteral("early"));
    QCOMPARE(text(requests[3]["method"]), QStringLiteral("hello"));
    QCOMPARE(text(requests[2]["id"]), QStringLiteral("3"));  // ids keep growing across restarts

    // Given up: nothing starts by itself; a call starts a child, which gives up again at once.
    Capture<Echo> again;
    engine.call<Echo>(QStringLiteral("again"), Empty{}, this, again.sink());
    QVERIFY(again.wait());
    QCOMPARE(again.reply().error().description(), QStringLiteral("The engine stopped (exit 7)."));
    QCOMPARE(engine.status().kind, Engine::Status::Failed);
  }

  // A successful hello after two exits resets the count: four more exits are needed.
  void helloResetsTheExitCount() {
    FakeEngine fake({{"runs",
                      {{{"atStart", {{{"exit", 5}}}}},
                       {{"atStart", {{{"exit", 5}}}}},
                       {{"methods", {{"stop", {{{"exit", 6}}}}}}},
                       {{"atStart", {{{"exit", 5}}}}}}}});
    Engine engine;
    engine.start();
    QVERIFY(waitForStatus(engine, Engine::Status::Ready));
    Capture<Echo> stopped;
    engine.call<Echo>(QStringLiteral("stop"), Empty{}, this, stopped.sink());
    QVERIFY(stopped.wait());
    QCOMPARE(engine.status().kind, Engine::Status::Starting);
    QVERIFY(waitForStatus(engine, Engine::Status::Failed));
    QCOMPARE(fake.requests(QStringLiteral("hello")).size(), 1);
    QCOMPARE(engine.status().text,
             QStringLiteral(
                 "The engine keeps stopping (exit 5). See the system log for vantrelfs messages."));
  }

  void failedHelloLeavesTheChildServing() {
    FakeEngine fake(
        {{"methods",
          {{"hello", {{{"error", "no hello today"}}}}, {"ping", {answer({{"text", "pong"}})}}}}});
    Engine engine;
    engine.start();
    QVERIFY(waitForStatus(engine, Engine::Status::Failed));
    QCOMPARE(engine.status().text, QStringLiteral("no hello today"));
    Capture<Echo> ping;
    engine.call<Echo>(QStringLiteral("ping"), Empty{}, this, ping.sink());
    QVERIFY(ping.wait());
    QVERIFY(ping.reply().ok());
    QCOMPARE(fake.requests(QStringLiteral("hello")).size(), 1);
  }

  void missingExecutable() {
    ScopedEnv env;
    const QString path = QDir::temp().absoluteFilePath(QStringLiteral("no-such-vantrelfs"));
    env.set("VANTRELFS_BIN", path);
    Engine engine;
    engine.start();
    QCOMPARE(engine.status().kind, Engine::Status::Failed);
    QVERIFY2(engine.status().text.startsWith(
                 QStringLiteral("Couldn't start the engine at %1: ").arg(path)),
             qPrintable(engine.status().text));
    QVERIFY(engine.status().text.size() >
            QStringLiteral("Couldn't start the engine at %1: ").arg(path).size());
    Capture<Echo> call;
    engine.call<Echo>(QStringLiteral("list"), Empty{}, this, call.sink());
    QVERIFY(!call.arrived());
    QVERIFY(call.wait());
    QCOMPARE(call.reply().error().description(), QStringLiteral("The engine isn't running."));
  }

  // Quitting never kills the child: its input ends and it finishes by itself.
  void destroyingTheClientClosesInputOnly() {
    FakeEngine fake({{"methods", {{"slow", {{{"result", {{"text", "x"}}}, {"delayMs", 200}}}}}}});
    {
      Engine engine;
      engine.call<Echo>(QStringLiteral("slow"), Empty{}, this, [](Reply<Echo>) {});
      QTest::qWait(20);
    }
    QVERIFY(QTest::qWaitFor([&] { return fake.endedByInput(); }, 30000));
  }

  // The real engine says hello, and survives a reader that went away.
  void realEngineHelloAndClosedOutput() {
    RealEngine real;
    Engine engine;
    engine.start();
    QVERIFY(waitForStatus(engine, Engine::Status::Ready));
    QCOMPARE(engine.hello()->root, real.root());

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(VANTRELFS_ENGINE_BIN), {QStringLiteral("serve")});
    QVERIFY(child.waitForStarted());
    child.closeReadChannel(QProcess::StandardOutput);
    child.write("{\"id\":1,\"method\":\"hello\"}\n{\"id\":2,\"method\":\"settings.get\"}\n");
    child.closeWriteChannel();
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
  }
};

QTEST_MAIN(EngineTest)
#include "EngineTest.moc"
