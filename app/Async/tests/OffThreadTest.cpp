// The one way off the window's thread: work runs on a pool, its result comes back on the main
// thread to a live context only; and the newest-wins token.
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <optional>

#include "Async/Latest.h"
#include "Async/OffThread.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

class OffThreadTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  void liveContextGetsResultOnMainThread() {
    QObject context;
    QThread* worker = nullptr;
    QThread* deliveredOn = nullptr;
    std::optional<QString> result;
    offThread::run(
        &context,
        [&worker] {
          worker = QThread::currentThread();
          return QStringLiteral("made off the thread");
        },
        [&](QString made) {
          deliveredOn = QThread::currentThread();
          result = std::move(made);
        });
    QTRY_VERIFY(result.has_value());
    QCOMPARE(*result, QStringLiteral("made off the thread"));
    QVERIFY(worker != nullptr);
    QVERIFY(worker != thread());
    QCOMPARE(deliveredOn, thread());
  }

  // The context goes while its work still runs (the work waits for it to go): the continuation is
  // never called, and what it captured is let go of.
  void deletedContextHearsNothing_data() {
    QTest::addColumn<bool>("returnsValue");
    QTest::newRow("work with a result") << true;
    QTest::newRow("work without a result") << false;
  }
  void deletedContextHearsNothing() {
    QFETCH(bool, returnsValue);
    QThreadPool pool;
    QSemaphore started;
    QSemaphore contextGone;
    auto context = std::make_unique<QObject>();
    auto captured = std::make_shared<int>(0);
    bool called = false;
    auto work = [&] {
      started.release();
      contextGone.acquire();
    };
    if (returnsValue)
      offThread::run(
          context.get(),
          [work] {
            work();
            return 42;
          },
          [&called, captured](int) { called = true; }, &pool);
    else
      offThread::run(
          context.get(), work, [&called, captured] { called = true; }, &pool);
    started.acquire();
    context.reset();
    contextGone.release();
    QVERIFY(pool.waitForDone(-1));
    // The worker's answer is posted by now; a call sent after it runs after it.
    QObject witness;
    bool after = false;
    offThread::Receiver(&witness).send([&after] { after = true; });
    QTRY_VERIFY(after);
    QVERIFY(!called);
    QTRY_COMPARE(captured.use_count(), 1L);
  }

  // Sends from a worker arrive on the main thread in the order sent (a first part of a result,
  // then the whole), and none once the context is gone.
  void receiverKeepsOrderAndDropsAfterContextGoes() {
    auto context = std::make_unique<QObject>();
    offThread::Receiver back(context.get());
    QVERIFY(back.alive());
    QList<int> arrived;
    QList<QThread*> threads;
    QThreadPool pool;
    pool.start([back, &arrived, &threads] {
      for (int i = 0; i < 100; ++i)
        back.send([i, &arrived, &threads] {
          arrived.append(i);
          threads.append(QThread::currentThread());
        });
    });
    QVERIFY(pool.waitForDone(-1));
    QTRY_COMPARE(arrived.size(), 100);
    for (int i = 0; i < 100; ++i) {
      QCOMPARE(arrived[i], i);
      QCOMPARE(threads[i], thread());
    }
    back.send([&arrived] { arrived.append(-1); });
    context.reset();
    QVERIFY(!back.alive());
    QObject witness;
    bool after = false;
    offThread::Receiver(&witness).send([&after] { after = true; });
    QTRY_VERIFY(after);
    QCOMPARE(arrived.size(), 100);
  }

  void newestTicketWins() {
    Latest latest;
    QVERIFY(!latest.isCurrent(Latest::Ticket()));
    // Before any request, the state the token starts in is current.
    const Latest::Ticket initial = latest.current();
    QVERIFY(latest.isCurrent(initial));
    const Latest::Ticket first = latest.next();
    QVERIFY(!latest.isCurrent(initial));
    QVERIFY(latest.isCurrent(first));
    QVERIFY(latest.current() == first);
    const Latest::Ticket second = latest.next();
    QVERIFY(!latest.isCurrent(first));
    QVERIFY(latest.isCurrent(second));
    latest.drop();
    QVERIFY(!latest.isCurrent(second));
    QVERIFY(!latest.isCurrent(latest.current()));
    // A token made anew (a per-folder token emptied and made again) never takes an older ticket.
    Latest again;
    QVERIFY(!again.isCurrent(initial));
    const Latest::Ticket fresh = again.next();
    QVERIFY(again.isCurrent(fresh));
    QVERIFY(!again.isCurrent(first));
    QVERIFY(!again.isCurrent(second));
  }
};

QTEST_MAIN(OffThreadTest)
#include "OffThreadTest.moc"
