// The transfers screen's rows over the transfers store: one row per id, a progress event changes
// that row in place (no reset, no other row), routes name the listed connections, and the
// toolbar's commands follow the states.
#include <QSignalSpy>
#include <QtTest>

#include "Stores/ConnectionsStore.h"
#include "Stores/TransfersStore.h"
#include "Transfers/TransferRows.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// The total is fixed at 100, so the bytes argument reads as a percentage: 60 gives a fraction of
// 0.6. The id decides the row: applying a second record with the same id changes the existing one.
Transfer record(const QString& id, const QString& state, qint64 bytes = 0) {
  Transfer t;
  t.id = id;
  t.kind = QStringLiteral("copy");
  t.label = id + QStringLiteral(".bin");
  t.source = QStringLiteral("local");
  t.destination = Location{QStringLiteral("c1"), QStringLiteral("in")};
  t.state = state;
  t.progress.bytes = bytes;
  t.progress.totalBytes = 100;
  return t;
}

}  // namespace

// Each test owns its stores and changes them through apply(); the rows learn of a change from the
// stores, never from the test. The stores are declared before the rows built on them, so the rows
// are destroyed first.
class TransferRowsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  void progressChangesOneRowInPlace() {
    TransfersStore store;
    ConnectionsStore connections;
    store.apply(record("t1", "done"));
    store.apply(record("t2", "running", 10));
    TransferRows rows(store, connections);
    QCOMPARE(rows.rowCount(), 2);
    QCOMPARE(rows.at(0).id, QStringLiteral("t2"));  // newest first
    // The spies start after the first two records, so they count what the later apply() calls
    // cause and nothing from the setup.
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    // A known id with new bytes must give one dataChanged whose two corners both name row 0. A
    // reset or an insert here would mean the row was rebuilt instead of changed.
    store.apply(record("t2", "running", 60));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex().row(), 0);
    QCOMPARE(changed[0][1].toModelIndex().row(), 0);
    QCOMPARE(reset.size(), 0);
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(rows.index(0, 0).data(TransferRows::FractionRole).toDouble(), 0.6);
    // An unknown id takes the other path: one insert at the front, which pushes t2 down to row 1.
    store.apply(record("t3", "queued"));
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(rows.at(0).id, QStringLiteral("t3"));
    QCOMPARE(rows.index(0, 0).data(TransferRows::StatusRole).toString(), QStringLiteral("Waiting"));
  }

  void routesNameTheListedConnections() {
    TransfersStore store;
    ConnectionsStore connections;
    store.apply(record("t1", "done"));
    TransferRows rows(store, connections);
    // No connection has been applied yet, so both ends of the route fall back to their ids.
    QCOMPARE(rows.index(0, 0).data(TransferRows::RouteRole).toString(),
             QStringLiteral("local \u2192 c1:in"));
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    ConnectionList list;
    ConnectionItem local;
    local.id = QStringLiteral("local");
    local.name = QStringLiteral("This Computer");
    local.source = QStringLiteral("local");
    list.connections = {local};
    // The transfer itself is untouched here. The route text depends on the connection names, so a
    // new list must still announce the row as changed.
    connections.apply(list);
    QCOMPARE(changed.size(), 1);
    // c1 isn't listed: its id stands for its name.
    QCOMPARE(rows.index(0, 0).data(TransferRows::RouteRole).toString(),
             QStringLiteral("This Computer \u2192 c1:in"));
  }

  // Failed and cancelled count as finished for the clear command, while paused does not, since it
  // can still be resumed. Queued counts as pausable, just like running.
  void toolbarCommandsFollowTheStates_data() {
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<bool>("pauseAll");
    QTest::addColumn<bool>("resumeAll");
    QTest::addColumn<bool>("clear");
    QTest::newRow("empty") << QStringList{} << false << false << false;
    QTest::newRow("only paused") << QStringList{"paused", "paused"} << false << true << false;
    QTest::newRow("running and done") << QStringList{"running", "done"} << true << false << true;
    QTest::newRow("queued and failed") << QStringList{"queued", "failed"} << true << false << true;
    QTest::newRow("cancelled") << QStringList{"cancelled"} << false << false << true;
  }
  void toolbarCommandsFollowTheStates() {
    QFETCH(QStringList, states);
    QFETCH(bool, pauseAll);
    QFETCH(bool, resumeAll);
    QFETCH(bool, clear);
    TransfersStore store;
    ConnectionsStore connections;
    TransferRows rows(store, connections);
    QSignalSpy commands(&rows, &TransferRows::commandsChanged);
    // The index gives each state its own id; with a shared id the later record would replace the
    // earlier one.
    for (qsizetype i = 0; i < states.size(); ++i)
      store.apply(record(QStringLiteral("t%1").arg(i), states[i]));
    QCOMPARE(rows.canPauseAll(), pauseAll);
    QCOMPARE(rows.canResumeAll(), resumeAll);
    QCOMPARE(rows.canClearFinished(), clear);
    // Checks that a change is announced, not how often: no records means no signal, one or more
    // records mean at least one.
    QCOMPARE(commands.isEmpty(), states.isEmpty());
  }
};

// The guiless main runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TransferRowsTest)
#include "TransferRowsTest.moc"
