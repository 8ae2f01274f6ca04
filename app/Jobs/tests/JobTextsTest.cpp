// The jobs screens' texts as pure functions: the Schedule column, the last run's help, the
// history's columns, the preview's counters, bytes and cut-off note, and the interval labels.
#include <QtTest>

#include "Helpers/Formats.h"
#include "Jobs/JobTexts.h"
#include "Jobs/PlanModel.h"
#include "Records/Job.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// Builds a Job by decoding JSON, so the tests start from the stored form instead of setting fields
// by hand. The base has neither a schedule nor a last run; a test that needs one passes it in
// `extra`.
Job jobFrom(const Json& extra) {
  Json j = {{"id", "a1b2c3d4e5f6"},
            {"name", "Photos"},
            {"mode", "sync"},
            {"source", {{"connection", "local"}, {"path", "/home/me/Pictures"}}},
            {"destination", {{"connection", "a0a0a0a0a0a0"}, {"path", "backup/pictures"}}}};
  // The merge is shallow: a key in `extra` replaces the whole value under that key, so a nested
  // object such as "source" has to be given complete.
  j.update(extra);
  return codec::decode<Job>(j);
}

// Returns JSON rather than a Run so that it can also be nested under a job's "lastRun" key.
// runFrom decodes the same base for the tests that need a Run alone.
Json runJson(const Json& extra) {
  Json j = {{"startedAt", "2026-12-16T02:00:00Z"},
            {"endedAt", "2026-12-16T02:01:00Z"},
            {"trigger", "manual"},
            {"ok", true},
            {"transfers", 3},
            {"deletes", 1},
            {"bytes", 2000000},
            {"errors", 0}};
  j.update(extra);
  return j;
}

Run runFrom(const Json& extra) { return codec::decode<Run>(runJson(extra)); }

}  // namespace

class JobTextsTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this slot once before the first test function, so what it sets up holds for every
  // row below.
  void initTestCase() { test::pinEnvironment(); }

  // The rows fix the order of the choices: a disabled schedule reads "Manual" whatever else it
  // holds, then a positive "every" wins, then "daily", and with none of these the text is "Manual"
  // again.
  void scheduleText_data() {
    QTest::addColumn<QString>("schedule");  // JSON of the schedule; empty: none
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << ""
                          << "Manual";
    QTest::newRow("every 60") << R"({"every":60,"enabled":true})"
                              << "Every 1 h";
    // Only whole hours are written in hours: 90 minutes leaves a remainder of 30 and stays in
    // minutes, while 120 / 60 gives "2 h".
    QTest::newRow("every 90") << R"({"every":90,"enabled":true})"
                              << "Every 90 min";
    QTest::newRow("every 120") << R"({"every":120,"enabled":true})"
                               << "Every 2 h";
    // A full day stays in hours too; there is no larger unit.
    QTest::newRow("every 1440") << R"({"every":1440,"enabled":true})"
                                << "Every 24 h";
    QTest::newRow("every 45") << R"({"every":45,"enabled":true})"
                              << "Every 45 min";
    // Zero and negative intervals count as not set, so the daily time shows through instead of
    // "Every 0 min".
    QTest::newRow("every 0, daily") << R"({"every":0,"daily":"02:00","enabled":true})"
                                    << "Daily at 02:00";
    QTest::newRow("negative, daily") << R"({"every":-5,"daily":"02:00","enabled":true})"
                                     << "Daily at 02:00";
    QTest::newRow("every 0 alone") << R"({"every":0,"enabled":true})"
                                   << "Manual";
    QTest::newRow("every 30 wins over daily") << R"({"every":30,"daily":"02:00","enabled":true})"
                                              << "Every 30 min";
    // The time is shown as it was stored: "7:30" isn't padded to "07:30".
    QTest::newRow("daily as stored") << R"({"daily":"7:30","enabled":true})"
                                     << "Daily at 7:30";
    QTest::newRow("disabled") << R"({"every":60,"daily":"02:00","enabled":false})"
                              << "Manual";
  }
  void scheduleText() {
    QFETCH(QString, schedule);
    QFETCH(QString, expected);
    // An empty column leaves the "schedule" key out altogether. It can't go through the parser,
    // because empty text isn't valid JSON and parsing it would throw.
    const Job job =
        jobFrom(schedule.isEmpty() ? Json::object()
                                   : Json{{"schedule", Json::parse(schedule.toStdString())}});
    QCOMPARE(JobTexts::schedule(job), expected);
  }

  void lastRunTexts() {
    const Job never = jobFrom(Json::object());
    QCOMPARE(JobTexts::lastRun(never), QStringLiteral("Never"));
    QCOMPARE(JobTexts::lastRunHelp(never), QString());

    const Job good = jobFrom({{"lastRun", runJson({{"transfers", 3}, {"deletes", 0}})}});
    // The expected text comes from the same formatter, so this checks which time is shown, the
    // start (02:00) and not the end (02:01), without fixing the date format.
    QCOMPARE(JobTexts::lastRun(good), Fmt::date(good.lastRun->startedAt));
    QCOMPARE(JobTexts::lastRunHelp(good),
             QStringLiteral("3 transferred, 0 deleted, ") + Fmt::bytes(2000000));
    // The same help again as a literal, which also pins the byte format: decimal units with one
    // decimal, so 2000000 bytes read "2.0 MB".
    QCOMPARE(JobTexts::lastRunHelp(good), QStringLiteral("3 transferred, 0 deleted, 2.0 MB"));
    QCOMPARE(JobTexts::runLook(*good.lastRun).symbol, QStringLiteral("checkmark.circle.fill"));

    // For a failed run the error text replaces the counts entirely, although the run still carries
    // 3 transfers and 1 delete from the base.
    const Job failed =
        jobFrom({{"lastRun", runJson({{"ok", false}, {"error", "source: directory not found"}})}});
    QCOMPARE(JobTexts::lastRunHelp(failed), QStringLiteral("source: directory not found"));
    QCOMPARE(JobTexts::runLook(*failed.lastRun).symbol, QStringLiteral("xmark.octagon.fill"));
    QCOMPARE(JobTexts::runLook(*failed.lastRun).color, JobTexts::red());

    // A negative byte count reads as a dash, and the other two counts are still shown. The single
    // delete comes from the base run.
    const Job negative = jobFrom({{"lastRun", runJson({{"bytes", -1}})}});
    QCOMPARE(JobTexts::lastRunHelp(negative), QStringLiteral("3 transferred, 1 deleted, —"));
  }

  // Each row gives only what differs from the base run in runJson. The last row names no counts,
  // so its "3 / 1 del" comes from that base.
  void historyColumns_data() {
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("files");
    QTest::newRow("ok manual") << R"({"transfers":3,"deletes":1})"
                               << "Manual"
                               << "OK"
                               << "3 / 1 del";
    QTest::newRow("schedule") << R"({"trigger":"schedule","transfers":0,"deletes":0})"
                              << "Schedule"
                              << "OK"
                              << "0 / 0 del";
    // A failure without an error text falls back to "Failed". The count of 12345 also shows that
    // no thousands separator is added.
    QTest::newRow("failed, no text") << R"({"ok":false,"transfers":12345,"deletes":7})"
                                     << "Manual"
                                     << "Failed"
                                     << "12345 / 7 del";
    QTest::newRow("failed with text") << R"({"ok":false,"error":"destination: permission denied"})"
                                      << "Manual"
                                      << "destination: permission denied"
                                      << "3 / 1 del";
  }
  void historyColumns() {
    QFETCH(QString, run);
    const Run r = runFrom(Json::parse(run.toStdString()));
    // QTEST compares with the column of that name in the current row, so the expected values need
    // no fetching of their own.
    QTEST(JobTexts::trigger(r), "trigger");
    QTEST(JobTexts::result(r), "result");
    QTEST(JobTexts::files(r), "files");
  }

  void planCounters() {
    Plan plan;
    plan.adds = 3;
    plan.updates = 2;
    plan.deletes = 1;
    plan.bytes = 1500;
    QStringList texts;
    for (const auto& c : PlanTexts::counters(plan)) texts << c.text();
    QCOMPARE(texts,
             QStringList({"3 to add", "2 to update", "1 to delete"}));  // no errors counter at 0
    // Decimal units again: 1500 / 1000 gives 1.5 kB.
    QCOMPARE(PlanTexts::toSend(plan), QStringLiteral("1.5 kB to send"));

    // The same plan now gets errors, and a fourth counter is appended after the three fixed ones,
    // so the order checked above stays as it was.
    plan.errors = 2;
    const auto withErrors = PlanTexts::counters(plan);
    QCOMPARE(withErrors.size(), 4);
    QCOMPARE(withErrors.last().text(), QStringLiteral("2 errors"));
    QCOMPARE(withErrors.last().look.symbol, QStringLiteral("exclamationmark.triangle.fill"));

    // A default plan still has its add, update and delete counters, each at zero; only the errors
    // counter depends on its value.
    const Plan empty;
    QCOMPARE(PlanTexts::counters(empty).size(), 3);
    QCOMPARE(PlanTexts::toSend(empty), Fmt::bytes(0) + QStringLiteral(" to send"));
  }

  // The list holds 5000 changes while the counter says 5001. That difference alone gives no note:
  // the note appears only once `truncated` is set.
  void planTruncation() {
    Plan plan;
    for (int i = 0; i < 5000; ++i)
      plan.changes.append({QStringLiteral("add"), QStringLiteral("f%1").arg(i), 1, {}});
    plan.adds = 5001;
    QCOMPARE(PlanTexts::truncationNote(plan), QString());
    plan.truncated = true;
    QCOMPARE(PlanTexts::truncationNote(plan), QStringLiteral("Showing the first 5000 changes."));
    PlanModel model;
    model.setPlan(plan);
    // One row per listed change: the model adds no extra row for the cut-off note.
    QCOMPARE(model.rowCount(), 5000);
  }

  // A delete shows no size even though this one carries 99 bytes, an unknown size of -1 reads as a
  // dash, and 2000 bytes read "2.0 kB".
  void changeRows() {
    const Change del{QStringLiteral("delete"), QStringLiteral("old.txt"), 99, {}};
    const Change add{QStringLiteral("add"), QStringLiteral("new.txt"), -1, {}};
    const Change upd{QStringLiteral("update"), QStringLiteral("a.txt"), 2000, {}};
    const Change err{QStringLiteral("error"), QStringLiteral("bad"), 0,
                     QStringLiteral("permission denied")};
    QCOMPARE(PlanTexts::size(del), QString());
    QCOMPARE(PlanTexts::size(add), QStringLiteral("—"));
    QCOMPARE(PlanTexts::size(upd), QStringLiteral("2.0 kB"));
    QCOMPARE(PlanTexts::look(add).color, JobTexts::green());
    QCOMPARE(PlanTexts::look(upd).symbol, QStringLiteral("pencil.circle.fill"));
    QCOMPARE(PlanTexts::look(del).symbol, QStringLiteral("minus.circle.fill"));
    QCOMPARE(PlanTexts::look(err).symbol, QStringLiteral("exclamationmark.triangle.fill"));
    PlanModel model;
    Plan plan;
    plan.changes = {add, err};
    model.setPlan(plan);
    // Model rows keep the order of plan.changes, so row 1 is the error. Its text is reached
    // through the path column's tooltip, and the add in row 0 has none.
    QCOMPARE(model.index(1, PlanModel::PathColumn).data(Qt::ToolTipRole).toString(),
             QStringLiteral("permission denied"));
    QCOMPARE(model.index(0, PlanModel::PathColumn).data(Qt::ToolTipRole).toString(), QString());
  }

  void intervalsAndModes() {
    QStringList labels;
    for (int m : JobTexts::intervals()) labels << JobTexts::intervalLabel(m);
    QCOMPARE(labels, QStringList({"5 minutes", "15 minutes", "30 minutes", "1 hour", "2 hours",
                                  "6 hours", "12 hours"}));
    // A value outside the offered list still gets a label, and below an hour that label is in
    // minutes.
    QCOMPARE(JobTexts::intervalLabel(45), QStringLiteral("45 minutes"));
    QCOMPARE(JobTexts::capitalized(QStringLiteral("sync")), QStringLiteral("Sync"));
    // The letters after the first are lowered as well, not just left alone.
    QCOMPARE(JobTexts::capitalized(QStringLiteral("MANUAL")), QStringLiteral("Manual"));
  }
};

QTEST_GUILESS_MAIN(JobTextsTest)
#include "JobTextsTest.moc"
