// The generic record model: a new list arrives as the fewest row changes (inserted, removed,
// moved, dataChanged), never as a reset, and the model stays valid under Qt's model tester.
#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>
#include <numeric>
#include <random>
#include <thread>

#include "Models/ListModel.h"
#include "Records/Transfer.h"
#include "Stores/TransfersStore.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// A record "id=value": its identity is the id.
struct Item {
  QString id;
  QString value;
  const QString& identity() const { return id; }
  bool operator==(const Item&) const = default;
};

QList<Item> items(const QString& text) {
  QList<Item> out;
  for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QStringList kv = part.split(QLatin1Char('='));
    out.append({kv[0], kv.value(1)});
  }
  return out;
}

QString text(const QList<Item>& list) {
  QStringList parts;
  for (const Item& i : list)
    parts.append(i.value.isEmpty() ? i.id : i.id + QLatin1Char('=') + i.value);
  return parts.join(QLatin1Char(' '));
}

using ItemModel = ListModel<Item>;

ItemModel* makeModel(QObject* parent) {
  return new ItemModel({{QStringLiteral("Name"),
                         [](const Item& i, int role) {
                           return role == Qt::DisplayRole ? QVariant(i.id) : QVariant();
                         }},
                        {QStringLiteral("Value"),
                         [](const Item& i, int role) {
                           return role == Qt::DisplayRole ? QVariant(i.value) : QVariant();
                         }}},
                       parent);
}

// Counts every kind of change a model reports.
struct Signals {
  explicit Signals(QAbstractItemModel* m)
      : inserted(m, &QAbstractItemModel::rowsInserted),
        removed(m, &QAbstractItemModel::rowsRemoved),
        moved(m, &QAbstractItemModel::rowsMoved),
        changed(m, &QAbstractItemModel::dataChanged),
        layout(m, &QAbstractItemModel::layoutChanged),
        reset(m, &QAbstractItemModel::modelReset) {}
  QList<int> counts() const {
    return {int(inserted.count()), int(removed.count()), int(moved.count()), int(changed.count()),
            int(layout.count())};
  }
  QSignalSpy inserted, removed, moved, changed, layout, reset;
};

}  // namespace

class ListModelTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  // counts: inserted, removed, moved, dataChanged and layoutChanged signals.
  void appliesTheFewestRowChanges_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QList<int>>("counts");
    QTest::newRow("first listing is one insert") << ""
                                                 << "a b c d e" << QList<int>{1, 0, 0, 0, 0};
    QTest::newRow("same list: nothing") << "a b=1 c"
                                        << "a b=1 c" << QList<int>{0, 0, 0, 0, 0};
    QTest::newRow("emptied: one removal") << "a b c"
                                          << "" << QList<int>{0, 1, 0, 0, 0};
    QTest::newRow("runs removed") << "a b c d e f"
                                  << "a d f" << QList<int>{0, 2, 0, 0, 0};
    QTest::newRow("runs inserted") << "a d"
                                   << "x y a b c d z" << QList<int>{3, 0, 0, 0, 0};
    QTest::newRow("neighbours changed together") << "a b c d"
                                                 << "a b=1 c=1 d" << QList<int>{0, 0, 0, 1, 0};
    QTest::newRow("one row moved") << "a b c d"
                                   << "a c d b" << QList<int>{0, 0, 1, 0, 0};
    QTest::newRow("everything at once") << "a b c d e"
                                        << "e=2 x a c=1" << QList<int>{1, 2, 1, 2, 0};
    QStringList plain, everyOther;
    for (int i = 0; i < 200; ++i) {
      plain << QStringLiteral("r%1").arg(i);
      everyOther << (i % 2 ? plain.last() : plain.last() + QStringLiteral("=1"));
    }
    QTest::newRow("many scattered changes are one range")
        << plain.join(QLatin1Char(' ')) << everyOther.join(QLatin1Char(' '))
        << QList<int>{0, 0, 0, 1, 0};
    QTest::newRow("duplicates kept apart") << "a a=2 b"
                                           << "a=1 b a=2 a" << QList<int>{1, 0, 1, 1, 0};
  }
  void appliesTheFewestRowChanges() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QList<int>, counts);
    ItemModel* model = makeModel(this);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model->setRecords(items(before));
    Signals seen(model);
    model->setRecords(items(after));
    QCOMPARE(text(model->records()), text(items(after)));
    QCOMPARE(model->rowCount(), items(after).size());
    QCOMPARE(seen.counts(), counts);
    QCOMPARE(seen.reset.count(), 0);
    delete model;

    // The same change worked out on another thread (as a large listing's is) and applied here.
    ItemModel* twin = makeModel(this);
    QAbstractItemModelTester twinTester(twin,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
    twin->setRecords(items(before));
    Signals twinSeen(twin);
    ItemModel::RowDiff diff;
    const QList<Item> shown = twin->records(), next = items(after);
    std::thread([&] { diff = ItemModel::diff(shown, next); }).join();
    twin->apply(std::move(diff), next);
    QCOMPARE(text(twin->records()), text(next));
    QCOMPARE(twinSeen.counts(), counts);
    delete twin;
  }

  // Random lists (with duplicate identities and changed values) one after another: the model
  // always ends up exactly as given, the tester sees every step, and nothing is ever a reset.
  void randomListsArriveExactly() {
    ItemModel* model = makeModel(this);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    Signals seen(model);
    QRandomGenerator random(16);
    for (int round = 0; round < 300; ++round) {
      QList<Item> list;
      const int size = random.bounded(round % 50 == 0 ? 200 : 12);
      for (int i = 0; i < size; ++i)
        list.append(
            {QString(QChar(u'a' + random.bounded(10))), QString::number(random.bounded(3))});
      model->setRecords(list);
      QCOMPARE(text(model->records()), text(list));
    }
    QCOMPARE(seen.reset.count(), 0);
    delete model;
  }

  void selectionFollowsItsRecord() {
    ItemModel* model = makeModel(this);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model->setRecords(items("a b c d"));
    const QPersistentModelIndex c = model->index(2, 1);
    model->setRecords(items("x c=1 a"));
    QVERIFY(c.isValid());
    QCOMPARE(c.row(), 1);
    QCOMPARE(c.column(), 1);
    QCOMPARE(c.data().toString(), QStringLiteral("1"));
    QCOMPARE(model->data(model->index(1, 0), RecordModel::IdentityRole).toString(),
             QStringLiteral("c"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
    delete model;
  }

  // A reorder of the whole list (a new sort order) is one layout change, and every kept row's
  // persistent index follows its record.
  void wholeReorderIsOneLayoutChange() {
    ItemModel* model = makeModel(this);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<Item> list;
    for (int i = 0; i < 500; ++i)
      list.append({QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')), {}});
    model->setRecords(list);
    QList<QPersistentModelIndex> kept;
    for (int row : {0, 17, 250, 499}) kept.append(model->index(row, 0));
    const QList<Item> before = list;
    std::reverse(list.begin(), list.end());
    Signals seen(model);
    // The records replaced come back (a caller may free a large list elsewhere).
    const QList<Item> replaced = model->setRecords(list);
    QCOMPARE(text(replaced), text(before));
    QCOMPARE(text(model->records()), text(list));
    QCOMPARE(seen.layout.count(), 1);
    QCOMPARE(seen.reset.count(), 0);
    QVERIFY(seen.moved.count() <= ItemModel::kMaxMoves);
    for (const QPersistentModelIndex& i : kept)
      QCOMPARE(model->at(i.row()).id, i.data().toString());
    QCOMPARE(kept[0].row(), 499);
    delete model;
  }

  // Row changes from known rows (a re-sort knows each row's listing index): the rows named move,
  // even where identities can't tell them apart, and no value is compared.
  void knownRowsMoveWithoutIdentities_data() {
    QTest::addColumn<int>("count");
    QTest::newRow("a few rows: single moves") << 6;
    QTest::newRow("many rows: one layout change") << 300;
  }
  void knownRowsMoveWithoutIdentities() {
    QFETCH(int, count);
    ItemModel* model = makeModel(this);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<Item> list;
    for (int i = 0; i < count; ++i) list.append({QStringLiteral("same"), QString::number(i)});
    model->setRecords(list);
    const QPersistentModelIndex first = model->index(0, 1), third = model->index(2, 1);
    QList<Item> reversed = list;
    std::reverse(reversed.begin(), reversed.end());
    QList<qsizetype> oldRowOf(count);
    for (int row = 0; row < count; ++row) oldRowOf[row] = count - 1 - row;
    Signals seen(model);
    model->apply(ItemModel::diffFromRows(list, reversed, oldRowOf, true), reversed);
    QCOMPARE(text(model->records()), text(reversed));
    QCOMPARE(first.row(), count - 1);
    QCOMPARE(third.row(), count - 3);
    QCOMPARE(first.data().toString(), QStringLiteral("0"));
    QCOMPARE(seen.changed.count(), 0);
    QCOMPARE(seen.reset.count(), 0);
    delete model;
  }

  // A new order of the very rows shown (a re-sort) moves the model's own records where they go:
  // the list keeps its storage (no record copied, no new list), every row ends where the order
  // puts it, persistent indices follow their rows, and no row is inserted, removed or changed.
  void applyOrderMovesTheRowsInPlace_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("counts");  // inserted, removed, moved, changed, layout
    QTest::newRow("one row out of place: a single move") << 6 << QList<int>{0, 0, 1, 0, 0};
    QTest::newRow("a new sort order: one layout change") << 300 << QList<int>{0, 0, 0, 0, 1};
  }
  void applyOrderMovesTheRowsInPlace() {
    QFETCH(int, count);
    QFETCH(QList<int>, counts);
    ItemModel* model = makeModel(this);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<Item> list;
    for (int i = 0; i < count; ++i) list.append({QStringLiteral("same"), QString::number(i)});
    model->setRecords(list);
    list = {};
    // Few rows: the last goes first. Many: the rows in a shuffled order.
    QList<qsizetype> oldRowOf(count);
    std::iota(oldRowOf.begin(), oldRowOf.end(), qsizetype(0));
    if (count < 10)
      std::rotate(oldRowOf.begin(), oldRowOf.end() - 1, oldRowOf.end());
    else
      std::shuffle(oldRowOf.begin(), oldRowOf.end(), std::mt19937(7));
    const QPersistentModelIndex first = model->index(0, 1), last = model->index(count - 1, 1);
    const qsizetype firstTo = oldRowOf.indexOf(0), lastTo = oldRowOf.indexOf(count - 1);
    const Item* storage = model->records().constData();
    Signals seen(model);
    model->applyOrder(ItemModel::diffFromRows(model->records(), model->records(), oldRowOf, true));
    QCOMPARE(seen.counts(), counts);
    QCOMPARE(seen.reset.count(), 0);
    QCOMPARE(model->records().constData(), storage);
    for (int row = 0; row < count; ++row)
      QCOMPARE(model->at(row).value, QString::number(oldRowOf[row]));
    QCOMPARE(first.row(), int(firstTo));
    QCOMPARE(last.row(), int(lastTo));
    QCOMPARE(first.data().toString(), QStringLiteral("0"));
    delete model;
  }

  // The transfer list's model follows the store row by row: a progress event is one
  // dataChanged of one row, a new transfer one insert at the front.
  void transferModelFollowsTheStoreRowByRow() {
    TransfersStore store;
    auto* model =
        new ListModel<Transfer>({{QStringLiteral("Label"),
                                  [](const Transfer& t, int role) {
                                    return role == Qt::DisplayRole ? QVariant(t.label) : QVariant();
                                  }}},
                                this);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto transfer = [](const QString& id, const QString& state, qint64 bytes) {
      Transfer t;
      t.id = id;
      t.label = id;
      t.kind = QStringLiteral("copy");
      t.state = state;
      t.progress.bytes = bytes;
      return t;
    };
    store.replaceAll({transfer("t2", "running", 0), transfer("t1", "done", 5)});
    model->follow(&store);
    QCOMPARE(model->rowCount(), 2);
    Signals seen(model);
    store.apply(transfer("t2", "running", 100));
    QCOMPARE(seen.counts(), (QList<int>{0, 0, 0, 1, 0}));
    QCOMPARE(seen.changed.first().at(0).value<QModelIndex>().row(), 0);
    store.apply(transfer("t3", "queued", 0));
    QCOMPARE(seen.inserted.count(), 1);
    QCOMPARE(seen.inserted.first().at(1).toInt(), 0);
    store.removeFinished();
    QCOMPARE(model->records(), store.records());
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(seen.reset.count(), 0);
    delete model;
  }
};

QTEST_GUILESS_MAIN(ListModelTest)

#include "ListModelTest.moc"
