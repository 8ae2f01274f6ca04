// The jobs table model: rows follow the jobs store by row changes only (never a reset), a job
// shows as running while a transfer of it is queued or running, connection names fill
// "From → To" (the raw id when none is listed), and the table's cells read as the screen shows
// them. Checked with Qt's model tester.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include "Jobs/JobRoles.h"
#include "Jobs/JobsListModel.h"
#include "Stores/ConnectionsStore.h"
#include "Stores/JobsStore.h"
#include "Stores/TransfersStore.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// Both connection ids used here are listed by connections(), so the same job reads with raw ids
// before that list is applied and with names after it. Keys in `extra` replace whole top-level
// values.
Job job(const QString& id, const QString& name, const Json& extra = Json::object()) {
  Json j = {{"id", id.toStdString()},
            {"name", name.toStdString()},
            {"mode", "sync"},
            {"source", {{"connection", "local"}, {"path", "/home/me/Pictures"}}},
            {"destination", {{"connection", "a0a0a0a0a0a0"}, {"path", "backup"}}}};
  j.update(extra);
  return codec::decode<Job>(j);
}

// The "jobId" is what ties a transfer to a row of the model; the id only tells transfers apart.
Transfer transfer(const QString& id, const QString& jobId, const QString& state) {
  Json j = test::transferJson(id, state, QStringLiteral("sync"));
  j["jobId"] = jobId.toStdString();
  return codec::decode<Transfer>(j);
}

// Lists the two ids that job() uses, "local" as "This Computer" and the saved one as "NAS". An id
// outside this list has no name to show.
ConnectionList connections() {
  return codec::decode<ConnectionList>(Json{{"connections",
                                             {{{"id", "local"},
                                               {"name", "This Computer"},
                                               {"source", "local"},
                                               {"preset", ""},
                                               {"backend", "local"},
                                               {"options", Json::object()},
                                               {"secrets", Json::array()},
                                               {"root", ""},
                                               {"supported", true},
                                               {"editable", false},
                                               {"usedBy", Json::array()}},
                                              {{"id", "a0a0a0a0a0a0"},
                                               {"name", "NAS"},
                                               {"source", "saved"},
                                               {"preset", "sftp"},
                                               {"backend", "sftp"},
                                               {"options", Json::object()},
                                               {"secrets", Json::array()},
                                               {"root", ""},
                                               {"supported", true},
                                               {"editable", true},
                                               {"usedBy", Json::array()}}}},
                                            {"rcloneConf", "ok"},
                                            {"rclonePath", "/tmp/rclone.conf"},
                                            {"rcloneVersion", "1"}});
}

// For roles that hold text. Styles and flags are read from the index directly, with toInt or
// toBool.
QString cell(const JobsListModel& m, int row, int column, int role = Qt::DisplayRole) {
  return m.index(row, column).data(role).toString();
}

}  // namespace

class JobsListModelTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { test::pinEnvironment(); }

  // One continuous scenario: each step starts from the state the step before left. The spies add
  // up over the whole test except `changed`, which is cleared before some steps, so moving or
  // adding a step shifts the expected counts.
  void rowsFollowTheStores() {
    // The model is given the stores themselves, so they are declared first: locals are destroyed
    // in reverse order, and the model goes before what it follows.
    JobsStore jobs;
    TransfersStore transfers;
    ConnectionsStore conns;
    JobsListModel model(jobs, transfers, conns);
    // The tester checks the model's consistency as its signals arrive and reports a violation as a
    // failure of this test, even where no line below compares anything.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // These two stay untouched until the end, where both must still be zero. A view would lose its
    // selection and scroll position on a reset.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    jobs.setRecords({job("1", "Backup"), job("2", "Photos")});
    QCOMPARE(model.rowCount(), 2);
    // Two new jobs next to each other arrive as one insertion covering both rows, hence one signal
    // and not two.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(cell(model, 0, JobsListModel::FromToColumn),
             QStringLiteral("local:/home/me/Pictures → a0a0a0a0a0a0:backup"));

    // Names arrive: only the cells change.
    conns.apply(connections());
    QCOMPARE(cell(model, 0, JobsListModel::FromToColumn),
             QStringLiteral("This Computer:/home/me/Pictures → NAS:backup"));
    // The text changes in both rows, yet one dataChanged signal covers them.
    QCOMPARE(changed.count(), 1);

    // A reload with one job edited, one added: one changed row, one inserted row.
    changed.clear();
    jobs.setRecords({job("1", "Backup", {{"schedule", {{"every", 120}, {"enabled", true}}}}),
                     job("2", "Photos"), job("3", "Music")});
    // The count includes the first insertion: one from the initial load plus one for "Music".
    QCOMPARE(inserted.count(), 2);
    // Job 2 came in again with equal content and causes no signal; only job 1, with its new
    // schedule of 120 minutes, does.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(cell(model, 0, JobsListModel::ScheduleColumn), QStringLiteral("Every 2 h"));
    QVERIFY(model.anyScheduled());

    // A transfer of job 2 running: its Last Run says so; paused and done ones don't count.
    changed.clear();
    // Neither transfer touches a row: job 2 has a paused one and job 3 a finished one, so no cell
    // is announced as changed.
    transfers.replaceAll({transfer("t1", "2", "paused"), transfer("t2", "3", "done")});
    QCOMPARE(changed.count(), 0);
    QCOMPARE(cell(model, 1, JobsListModel::LastRunColumn), QStringLiteral("Never"));
    // "Never" is drawn in the weakest of the styles checked here, as a placeholder and not as a
    // result.
    QCOMPARE(model.index(1, JobsListModel::LastRunColumn).data(JobRoles::Style).toInt(),
             int(JobRoles::Tertiary));
    // A queued transfer already counts as running, so the row changes here, before any data moves.
    // The paused transfer of the same job doesn't hold it back.
    transfers.apply(transfer("t3", "2", "queued"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(cell(model, 1, JobsListModel::LastRunColumn), QStringLiteral("Running"));
    QVERIFY(model.index(1, JobsListModel::LastRunColumn).data(JobRoles::Running).toBool());
    // The same transfer moves from queued to running. The cell already reads "Running", so the
    // count stays at 1.
    transfers.apply(transfer("t3", "2", "running"));
    QCOMPARE(changed.count(), 1);  // still running: nothing to redraw

    // Deleting a job removes its row.
    jobs.setRecords({job("1", "Backup"), job("2", "Photos")});
    QCOMPARE(removed.count(), 1);
    QCOMPARE(model.rowCount(), 2);
    // Job 1 was passed without its schedule this time, and it was the only scheduled job, so the
    // flag falls back to false.
    QVERIFY(!model.anyScheduled());
    // Checked last so that it covers every step above: inserts, edits, name changes, transfers and
    // the removal.
    QCOMPARE(resets.count(), 0);
    QCOMPARE(layouts.count(), 0);
  }

  // Connections are never applied in this test, so the raw ids remain in the "From → To" column
  // throughout.
  void cells() {
    JobsStore jobs;
    TransfersStore transfers;
    ConnectionsStore conns;
    JobsListModel model(jobs, transfers, conns);
    // The error text is what the tooltip must show; the zero counts beside it must not appear.
    const Json failedRun = {{"startedAt", "2026-12-16T02:00:00Z"},
                            {"endedAt", "2026-12-16T02:01:00Z"},
                            {"trigger", "schedule"},
                            {"ok", false},
                            {"error", "destination: permission denied"},
                            {"transfers", 0},
                            {"deletes", 0},
                            {"bytes", 0},
                            {"errors", 1}};
    const Json goodRun = {{"startedAt", "2026-12-16T02:00:00Z"},
                          {"endedAt", "2026-12-16T02:01:00Z"},
                          {"trigger", "manual"},
                          {"ok", true},
                          {"transfers", 3},
                          {"deletes", 0},
                          {"bytes", 2000000},
                          {"errors", 0}};
    // The extras override the base of job(): the first job becomes a copy job, and the second gets
    // a destination with an unlisted connection and an empty path.
    jobs.setRecords(
        {job("1", "Failed", {{"lastRun", failedRun}, {"mode", "copy"}}),
         job("2", "Good",
             {{"lastRun", goodRun}, {"destination", {{"connection", "gone"}, {"path", ""}}}})});
    QCOMPARE(cell(model, 0, JobsListModel::ModeColumn), QStringLiteral("Copy"));
    QCOMPARE(cell(model, 0, JobsListModel::LastRunColumn, Qt::ToolTipRole),
             QStringLiteral("destination: permission denied"));
    QCOMPARE(cell(model, 0, JobsListModel::LastRunColumn, JobRoles::Symbol),
             QStringLiteral("xmark.octagon.fill"));
    // The same wording as the last run's help text: the model offers it as the cell's tooltip,
    // with the run's symbol under a role of its own.
    QCOMPARE(cell(model, 1, JobsListModel::LastRunColumn, Qt::ToolTipRole),
             QStringLiteral("3 transferred, 0 deleted, 2.0 MB"));
    QCOMPARE(cell(model, 1, JobsListModel::LastRunColumn, JobRoles::Symbol),
             QStringLiteral("checkmark.circle.fill"));
    // The colon stays when the path is empty, so the connection's root reads "gone:".
    QCOMPARE(cell(model, 1, JobsListModel::FromToColumn),
             QStringLiteral("local:/home/me/Pictures → gone:"));
    QCOMPARE(model.index(0, JobsListModel::NameColumn).data(JobRoles::Style).toInt(),
             int(JobRoles::Medium));

    // Lookups of the screen: the selected job, a context menu's target.
    QCOMPARE(model.job(QStringLiteral("2"))->name, QStringLiteral("Good"));
    // An empty id, as with no selection, and an unknown id both give no job instead of failing.
    QVERIFY(!model.job(QString()));
    QVERIFY(!model.job(QStringLiteral("9")));
    // The answer follows the order of the rows, not of the ids passed in: asked for "2" and "1",
    // it returns job 1, which is in the upper row.
    QCOMPARE(model.firstOf({QStringLiteral("2"), QStringLiteral("1")})->id, QStringLiteral("1"));
    // Ids without a row are no match, and an empty list gives none as well.
    QVERIFY(!model.firstOf({QStringLiteral("9")}));
    QVERIFY(!model.firstOf({}));
  }
};

// No GUI application is started; the model and its signals need only the core one.
QTEST_GUILESS_MAIN(JobsListModelTest)
#include "JobsListModelTest.moc"
