// The job editor's model: what a saved job opens as, and exactly which "jobs.save" params the
// editor sends after the user's edits (a table of cases checked against the JSON on the wire).
#include <QtTest>

#include "Jobs/JobEditorModel.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// The smallest saved job the cases start from. It has no schedule, filters, checksum or last run,
// so a case adds just the field it is about.
const Json kBase = {{"id", "a1b2c3d4e5f6"},
                    {"name", "Photos"},
                    {"mode", "copy"},
                    {"source", {{"connection", "local"}, {"path", "/home/me/Pictures"}}},
                    {"destination", {{"connection", "a0a0a0a0a0a0"}, {"path", "backup"}}},
                    {"createdAt", "2026-12-01T10:00:00Z"},
                    {"updatedAt", "2026-12-02T10:00:00Z"}};

// A merge patch goes into nested objects key by key, but replaces arrays whole and removes a key
// whose patch value is null. The patch is applied to a copy, so kBase stays the same for the next
// case.
Json with(const Json& patch) {
  Json j = kBase;
  j.merge_patch(patch);
  return j;
}

// Compared without regard to key order.
nlohmann::json plain(const Json& j) { return nlohmann::json::parse(j.dump()); }

// One trip through the editor: `saved` is decoded, opened and edited, then encoded again and
// compared with `sent`. `name` appears only when the case fails.
struct Case {
  const char* name;
  Json saved;                                 // the job as the engine listed it
  QString kind;                               // what the schedule opens as
  std::function<void(JobEditorModel&)> edit;  // the user's edits (none: save as opened)
  Json sent;                                  // the params expected on the wire
};

}  // namespace

// Checks the model without an engine: the slots build their own models and read the results
// directly, so they share no state and can run in any order.
class JobEditorModelTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { test::pinEnvironment(); }

  // Runs the table of cases from stored JSON to sent JSON, so the codec is tested along with the
  // model's rules.
  void loadAndSave() {
    // The base job has no filter keys, yet the editor sends both as empty lists. Each expectation
    // therefore starts from this patch.
    const Json noFilters = {{"include", Json::array()}, {"exclude", Json::array()}};
    auto sent = [&](const Json& patch) {
      Json j = with(noFilters);
      // Merging a patch that isn't an object replaces the whole document, so a null one would wipe
      // out the expected job.
      if (!patch.is_null()) j.merge_patch(patch);  // {} reads as null here
      return j;
    };
    const QList<Case> cases{
        {"untouched manual job", kBase, "manual", {}, sent({})},
        {"every 45 kept off the list",
         with({{"schedule", {{"every", 45}, {"enabled", true}}}}),
         "every",
         {},
         sent({{"schedule", {{"every", 45}, {"enabled", true}}}})},
        {"every and daily: every wins, daily dropped",
         with({{"schedule", {{"every", 30}, {"daily", "02:00"}, {"enabled", true}}}}),
         "every",
         {},
         sent({{"schedule", {{"every", 30}, {"enabled", true}}}})},
        {"every 0 with daily opens daily",
         with({{"schedule", {{"every", 0}, {"daily", "02:00"}, {"enabled", true}}}}),
         "daily",
         {},
         sent({{"schedule", {{"daily", "02:00"}, {"enabled", true}}}})},
        {"one-digit hour reads",
         with({{"schedule", {{"daily", "7:30"}, {"enabled", true}}}}),
         "daily",
         {},
         sent({{"schedule", {{"daily", "07:30"}, {"enabled", true}}}})},
        {"disabled opens manual, saves none",
         with({{"schedule", {{"every", 60}, {"enabled", false}}}}),
         "manual",
         {},
         sent({})},
        {"unreadable daily opens manual, saves none",
         with({{"schedule", {{"daily", "2 am"}, {"enabled", true}}}}),
         "manual",
         {},
         sent({})},
        {"every 2 hours picked", kBase, "manual",
         [](JobEditorModel& m) {
           // The kind decides which value is sent; the base job had no schedule, so the whole
           // object comes from these two calls.
           m.setScheduleKind(QStringLiteral("every"));
           m.setEvery(120);
         },
         sent({{"schedule", {{"every", 120}, {"enabled", true}}}})},
        {"daily 07:05 picked", kBase, "manual",
         [](JobEditorModel& m) {
           m.setScheduleKind(QStringLiteral("daily"));
           // The 42 seconds must vanish, since the time is written as "HH:MM".
           m.setDailyAt(QTime(7, 5, 42));
         },
         sent({{"schedule", {{"daily", "07:05"}, {"enabled", true}}}})},
        {"manual picked drops a schedule",
         with({{"schedule", {{"daily", "23:45"}, {"enabled", true}}}}), "daily",
         [](JobEditorModel& m) { m.setScheduleKind(QStringLiteral("manual")); }, sent({})},
        {"filters with CRLF, blanks and spaces", kBase, "manual",
         [](JobEditorModel& m) {
           m.setInclude(QStringLiteral("  *.jpg \t\r\n\r\n/logs/**\r\n"));
           // A lone carriage return ends a line as well, and a line holding just a no-break space
           // counts as blank, which leaves two patterns.
           m.setExclude(QStringLiteral("node_modules/**\rcache/**\n\u00a0\n"));
         },
         sent({{"include", {"*.jpg", "/logs/**"}}, {"exclude", {"node_modules/**", "cache/**"}}})},
        {"only blank lines is an empty list", kBase, "manual",
         [](JobEditorModel& m) { m.setInclude(QStringLiteral("\n  \n\t\n")); }, sent({})},
        {"saved filters come back the same",
         with({{"include", {"*.jpg", "*.png"}}, {"exclude", {"*.tmp"}}}),
         "manual",
         {},
         sent({{"include", {"*.jpg", "*.png"}}, {"exclude", {"*.tmp"}}})},
        {"checksum absent stays absent", kBase, "manual", {}, sent({})},
        {"checksum on then off is false", kBase, "manual",
         [](JobEditorModel& m) {
           // Off after on must send an explicit false, unlike an untouched checksum, whose key
           // stays absent.
           m.setChecksum(true);
           m.setChecksum(false);
         },
         sent({{"checksum", false}})},
        {"checksum on", kBase, "manual", [](JobEditorModel& m) { m.setChecksum(true); },
         sent({{"checksum", true}})},
        {"name and paths as typed", kBase, "manual",
         [](JobEditorModel& m) {
           // The outer spaces are expected back: names are not trimmed when sent, unlike filter
           // lines.
           m.setName(QStringLiteral("  Nightly "));
           // The spaces and the final slash of the path must survive, because they can be part of
           // a real path.
           m.setDestination({QStringLiteral("b0b0b0b0b0b0"), QStringLiteral(" bucket/folder/ ")});
           m.setMode(QStringLiteral("sync"));
         },
         sent({{"name", "  Nightly "},
               {"mode", "sync"},
               {"destination", {{"connection", "b0b0b0b0b0b0"}, {"path", " bucket/folder/ "}}}})},
        {"last run and times go back as held",
         with({{"lastRun",
                {{"startedAt", "2026-12-16T02:00:00Z"},
                 {"endedAt", "2026-12-16T02:01:00Z"},
                 {"trigger", "schedule"},
                 {"ok", true},
                 {"transfers", 1},
                 {"deletes", 0},
                 {"bytes", 10},
                 {"errors", 0}}}}),
         "manual",
         {},
         sent({{"lastRun",
                {{"startedAt", "2026-12-16T02:00:00Z"},
                 {"endedAt", "2026-12-16T02:01:00Z"},
                 {"trigger", "schedule"},
                 {"ok", true},
                 {"transfers", 1},
                 {"deletes", 0},
                 {"bytes", 10},
                 {"errors", 0}}}})},
    };
    for (const Case& c : cases) {
      // A new model for each case keeps one case's edits out of the next.
      JobEditorModel model(codec::decode<Job>(c.saved));
      // Checked before the edits, which may change the kind.
      QVERIFY2(model.scheduleKind() == c.kind, c.name);
      // An untouched case has an empty function here, and calling that would throw.
      if (c.edit) c.edit(model);
      const Json params = model.params();
      // A failed check leaves the slot at once, so later cases don't run. The message prints both
      // documents to make the differing key easy to find.
      QVERIFY2(plain(params) == plain(c.sent),
               qPrintable(QStringLiteral("%1:\n sent     %2\n expected %3")
                              .arg(QString::fromUtf8(c.name), QString::fromStdString(params.dump()),
                                   QString::fromStdString(c.sent.dump()))));
    }
  }

  // Looks at the getters the form is filled from, which the comparison of sent params would not
  // pin down by itself.
  void openedFields() {
    JobEditorModel filters(codec::decode<Job>(with({{"include", {"*.jpg", "*.png"}}})));
    // The patterns are joined by line feeds with none after the last, so the text doesn't open
    // with an empty line at its end.
    QCOMPARE(filters.include(), QStringLiteral("*.jpg\n*.png"));
    QCOMPARE(filters.exclude(), QString());
    QCOMPARE(filters.checksum(), false);

    JobEditorModel every45(
        codec::decode<Job>(with({{"schedule", {{"every", 45}, {"enabled", true}}}})));
    // 45 is not among the offered intervals and must still open as 45, not as the nearest choice.
    QCOMPARE(every45.every(), 45);
    JobEditorModel daily(
        codec::decode<Job>(with({{"schedule", {{"daily", "23:45"}, {"enabled", true}}}})));
    QCOMPARE(daily.dailyAt(), QTime(23, 45));
    JobEditorModel manual(codec::decode<Job>(kBase));
    // Without a schedule the fields keep their defaults, so picking "every" or "daily" later
    // starts from a usable value.
    QCOMPARE(manual.every(), 60);
    QCOMPARE(manual.dailyAt(), QTime(2, 0));
  }

  // Changes one field at a time, so each check of canSave() hangs on a single condition.
  void saveButton() {
    JobEditorModel blank(Job::blank());
    QVERIFY(blank.isNew());
    QCOMPARE(blank.saveTitle(), QStringLiteral("Create Job"));
    QCOMPARE(blank.job().mode, QStringLiteral("copy"));
    QCOMPARE(blank.job().source.connection, QStringLiteral("local"));
    QVERIFY(!blank.canSave());
    blank.setName(QStringLiteral(" \t\u00a0\u2003 "));  // only spaces and tabs, Unicode ones too
    // With a connection chosen, the blank name alone must keep the button off. The path is left
    // empty on purpose: the check after the next name shows that saving doesn't need one.
    blank.setDestination({QStringLiteral("a0a0a0a0a0a0"), QString()});
    QVERIFY(!blank.canSave());
    blank.setName(QStringLiteral("  x "));
    QVERIFY(blank.canSave());
    // The reverse case: a path without a connection is not enough.
    blank.setDestination({QString(), QStringLiteral("kept")});
    QVERIFY(!blank.canSave());

    JobEditorModel saved(codec::decode<Job>(kBase));
    QCOMPARE(saved.saveTitle(), QStringLiteral("Save"));
    QVERIFY(saved.canSave());
    QVERIFY(!saved.syncWarning());
    // The warning must follow the mode in both directions, so it is switched on by "sync" and off
    // again by "move".
    saved.setMode(QStringLiteral("sync"));
    QVERIFY(saved.syncWarning());
    saved.setMode(QStringLiteral("move"));
    QVERIFY(!saved.syncWarning());
  }

  // Each row gives a typed text and what it reads as once written back; the refused ones cover the
  // hour's range, the minute's two digits, stray characters and the separator.
  void timeReader_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read");  // empty: unreadable
    QTest::newRow("two digits") << "02:00"
                                << "02:00";
    QTest::newRow("one digit hour") << "7:05"
                                    << "07:05";
    QTest::newRow("last minute") << "23:59"
                                 << "23:59";
    // Hours end at 23, so midnight is "00:00" and this text is refused.
    QTest::newRow("24:00") << "24:00"
                           << "";
    QTest::newRow("one digit minute") << "7:5"
                                      << "";
    QTest::newRow("2 am") << "2 am"
                          << "";
    // The whole text has to match: the reader doesn't trim, so even one blank at the end is
    // refused.
    QTest::newRow("trailing blank") << "07:30 "
                                    << "";
    QTest::newRow("h separator") << "07h30"
                                 << "";
  }
  void timeReader() {
    QFETCH(QString, text);
    QFETCH(QString, read);
    const auto time = JobEditorModel::readTime(text);
    // Reading and writing are checked together: "7:05" must come back as "07:05". An unreadable
    // text becomes an empty string, which equals the empty `read` column.
    QCOMPARE(time ? JobEditorModel::writeTime(*time) : QString(), read);
  }
};

// The guiless main makes a QCoreApplication, so the test runs without a display; the model has no
// widgets to need one.
QTEST_GUILESS_MAIN(JobEditorModelTest)
#include "JobEditorModelTest.moc"
