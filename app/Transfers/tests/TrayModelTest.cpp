// The tray menu as data: its sections, counts and cut-offs for lists of transfers, jobs and
// connections, and the attention form of the tray icon.
#include <QtTest>

#include "Helpers/Formats.h"
#include "Transfers/TrayModel.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using Kind = TrayAction::Kind;
using Type = TrayItem::Type;

namespace {

const QString kDot = QStringLiteral(" \u00B7 ");
// The second code point, U+FE0E, asks for the plain text form of the warning sign instead of the
// emoji. Comparisons are exact, so leaving it out would make the failed lines differ.
const QString kWarn = QStringLiteral("\u26A0\uFE0E ");

// The number goes into both id and label, so an expected "item2" names one record. No progress is
// set, which keeps a running line down to its label. A jobId ties the transfer to a job and is how
// a job counts as running.
Transfer transfer(int n, const QString& state, std::optional<QString> jobId = {}) {
  Transfer t;
  t.id = QStringLiteral("t1-%1").arg(n);
  t.label = QStringLiteral("item%1").arg(n);
  t.kind = QStringLiteral("copy");
  t.state = state;
  t.jobId = std::move(jobId);
  return t;
}

// The first number lets several lists be joined without repeating an id.
QList<Transfer> transfers(int count, const QString& state, int first = 1) {
  QList<Transfer> out;
  for (int i = 0; i < count; ++i) out << transfer(first + i, state);
  return out;
}

// The jobs have no last run, so they read "never run" until a test sets one.
QList<Job> jobs(int count) {
  QList<Job> out;
  for (int i = 1; i <= count; ++i) {
    Job j;
    j.id = QStringLiteral("j%1").arg(i);
    j.name = QStringLiteral("Job %1").arg(i);
    j.mode = QStringLiteral("sync");
    out << j;
  }
  return out;
}

// The first own connection is the local one, and the others are numbered from 2, so 13 own
// connections end with "Conn 13". All are marked as supported, since unsupported ones are left out
// of the menu.
QList<ConnectionItem> connections(int own, int remotes) {
  QList<ConnectionItem> out;
  for (int i = 1; i <= own; ++i) {
    ConnectionItem c;
    c.id = i == 1 ? QStringLiteral("local") : QStringLiteral("c%1").arg(i);
    c.name = i == 1 ? QStringLiteral("This Computer") : QStringLiteral("Conn %1").arg(i);
    c.source = i == 1 ? QStringLiteral("local") : QStringLiteral("vantrelfs");
    c.backend = i == 1 ? QStringLiteral("local") : QStringLiteral("sftp");
    c.supported = true;
    out << c;
  }
  for (int i = 1; i <= remotes; ++i) {
    ConnectionItem c;
    c.id = QStringLiteral("rclone:r%1").arg(i);
    c.name = QStringLiteral("r%1").arg(i);
    c.source = QStringLiteral("rclone");
    c.backend = QStringLiteral("s3");
    c.supported = true;
    out << c;
  }
  return out;
}

// The texts of a section: the items after the header named `header` (its text starting so)
// up to the next separator; sub-menus as "<title> ▸".
QStringList section(const QList<TrayItem>& items, const QString& header) {
  QStringList out;
  bool inside = false;
  for (const TrayItem& i : items) {
    // The header is matched by its beginning because it may carry a count. It is kept in brackets,
    // so the expected lists check that count too.
    if (i.type == Type::Header && i.text.startsWith(header)) {
      inside = true;
      out << "[" + i.text + "]";
      continue;
    }
    if (!inside) continue;
    // A section runs to the next separator, so a missing separator would show up as extra lines
    // from the following section.
    if (i.type == Type::Separator) break;
    out << (i.type == Type::Submenu ? i.text + " ▸" : i.text);
  }
  return out;
}

// Looks at the top level alone, not inside submenus, and returns the first exact match or null.
// The pointer leads into the given list, so the list must be kept in a variable for as long as the
// result is used.
const TrayItem* find(const QList<TrayItem>& items, const QString& text) {
  for (const TrayItem& i : items)
    if (i.text == text) return &i;
  return nullptr;
}

QStringList texts(const QList<TrayItem>& items) {
  QStringList out;
  for (const TrayItem& i : items) out << (i.type == Type::Separator ? QStringLiteral("-") : i.text);
  return out;
}

}  // namespace

// The tests fill a TrayInput, call TrayModel::build() and compare the texts, actions and flags of
// the returned items. Most tables sit on both sides of a cut-off, the last count that fits and the
// first that does not.
class TrayModelTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  void transfersSection_data() {
    QTest::addColumn<int>("moving");
    QTest::addColumn<int>("failed");
    QTest::addColumn<int>("paused");
    QTest::addColumn<int>("done");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("nothing") << 0 << 0 << 0 << 0 << QStringList{"[Transfers]", "Nothing moving"};
    QTest::newRow("only done and cancelled")
        << 0 << 0 << 0 << 2 << QStringList{"[Transfers]", "Nothing moving"};
    // With paused transfers alone there is no Pause All and no "Nothing moving", just the command
    // to resume them.
    QTest::newRow("only paused") << 0 << 0 << 2 << 0
                                 << QStringList{"[Transfers]", "Resume 2 Paused"};
    // Six is exactly kTransfersShown, so all lines fit and there is no "more" line.
    QStringList six{"[Transfers" + kDot + "6 in progress]"};
    for (int i = 1; i <= 6; ++i) six << QStringLiteral("item%1").arg(i);
    QTest::newRow("6 in progress") << 6 << 0 << 0 << 0 << (QStringList(six) << "Pause All");
    // The header counts all 7 although six lines are shown, and the seventh is covered by "1
    // more…". The list is a copy of the six with its header replaced.
    QStringList seven = six;
    seven[0] = "[Transfers" + kDot + "7 in progress]";
    QTest::newRow("7 in progress") << 7 << 0 << 0 << 0
                                   << (QStringList(seven) << "1 more…"
                                                          << "Pause All");
    // Failed transfers stop at kFailedShown without a "more" line. The input is newest first, so
    // item1 to item3 are the newest. Nothing is moving, so there is no Pause All either.
    QTest::newRow("5 failed: the 3 newest")
        << 0 << 5 << 0 << 0
        << QStringList{"[Transfers]", kWarn + "item1 failed", kWarn + "item2 failed",
                       kWarn + "item3 failed"};
    QTest::newRow("moving, failed and paused")
        << 1 << 1 << 1 << 0
        << QStringList{"[Transfers" + kDot + "1 in progress]", "item1", kWarn + "item2 failed",
                       "Pause All", "Resume 1 Paused"};
  }
  void transfersSection() {
    QFETCH(int, moving);
    QFETCH(int, failed);
    QFETCH(int, paused);
    QFETCH(int, done);
    QFETCH(QStringList, expected);
    TrayInput in;
    // The numbering runs on from one state to the next: with one of each, item1 is running, item2
    // failed and item3 paused. Finished ones start at 100, clear of the others.
    in.transfers = transfers(moving, "running") + transfers(failed, "failed", moving + 1) +
                   transfers(paused, "paused", moving + failed + 1) + transfers(done, "done", 100);
    const QList<TrayItem> items = TrayModel::build(in);
    QCOMPARE(section(items, "Transfers"), expected);
    // Every transfer line (and "<n> more…") opens the transfers screen.
    for (const TrayItem& i : items) {
      if (i.text.startsWith("item") || i.text.endsWith("more…") || i.text.endsWith(" failed"))
        QCOMPARE(i.action, (TrayAction{Kind::ShowTransfers, {}}));
    }
    // Running, paused and finished transfers leave the icon as it is; a single failed one is
    // enough to change it.
    QCOMPARE(TrayModel::needsAttention(in.transfers, {}), failed > 0);
  }

  void transferLines() {
    TrayInput in;
    // A line gets its percentage from the progress: 999 of 1000 is cut to 99%, not rounded up.
    Transfer near = transfer(1, "running");
    near.progress.bytes = 999;
    near.progress.totalBytes = 1000;
    in.transfers = {near, transfer(2, "queued")};
    const QList<TrayItem> items = TrayModel::build(in);
    QVERIFY(find(items, "item1" + kDot + "99%"));
    QVERIFY(find(items, "item2" + kDot + "waiting"));
  }

  // 8 is kJobsShown. The ninth job gets no submenu and is reached through "All Sync Jobs…", which
  // appears only when jobs are left over.
  void jobsSection_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("submenus");
    QTest::addColumn<bool>("allJobs");
    QTest::newRow("none") << 0 << 0 << false;
    QTest::newRow("8 jobs") << 8 << 8 << false;
    QTest::newRow("9 jobs") << 9 << 8 << true;
  }
  void jobsSection() {
    QFETCH(int, count);
    QFETCH(int, submenus);
    QFETCH(bool, allJobs);
    TrayInput in;
    in.jobs = jobs(count);
    const QStringList lines = section(TrayModel::build(in), "Sync Jobs");
    // The marker that section() adds to submenus makes them countable; "All Sync Jobs…" is a plain
    // item and isn't counted.
    QCOMPARE(lines.filter(" ▸").size(), submenus);
    QCOMPARE(lines.contains("All Sync Jobs…"), allJobs);
    QCOMPARE(lines.contains("No sync jobs"), count == 0);
  }

  void jobLinesAndRunNow() {
    // Midday, so that three hours back is the same day whenever the test runs.
    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0));
    QList<Job> list = jobs(3);
    list[1].lastRun = Run{};
    list[1].lastRun->ok = true;
    list[1].lastRun->endedAt = Timestamp::fromDateTime(now.addSecs(-3 * 3600));
    list[2].lastRun = Run{};
    list[2].lastRun->ok = false;
    list[2].lastRun->endedAt = Timestamp::fromDateTime(now.addSecs(-120));
    TrayInput in;
    in.now = now;
    in.jobs = list;
    // The first job has no last run. It counts as running solely because this transfer carries its
    // id.
    in.transfers = {transfer(1, "running", QStringLiteral("j1"))};
    const QList<TrayItem> items = TrayModel::build(in);
    const TrayItem* running = find(items, "Job 1" + kDot + "running");
    QVERIFY(running);
    QCOMPARE(texts(running->children), (QStringList{"Run Now", "Show in VantrelFS"}));
    // Run Now stays in the submenu but is disabled while the job runs, so the submenu keeps its
    // shape and the job can't be started a second time from here.
    QVERIFY(!running->children[0].enabled);
    const TrayItem* ok = find(items, "Job 2" + kDot + "3 hours ago");
    QVERIFY(ok);
    QVERIFY(ok->children[0].enabled);
    QCOMPARE(ok->children[0].action, (TrayAction{Kind::RunJob, QStringLiteral("j2")}));
    // 120 seconds back reads as "2 minutes ago", and a failed run puts the warning sign in front
    // of the name.
    QVERIFY(find(items, kWarn + "Job 3" + kDot + "failed 2 minutes ago"));
    // No transfers are passed, so the failed last run of the third job is enough by itself.
    QVERIFY(TrayModel::needsAttention({}, list));
    in.jobs = jobs(1);
    // The transfer for j1 has to go, or the job would still read as running instead of "never
    // run".
    in.transfers.clear();
    QVERIFY(find(TrayModel::build(in), "Job 1" + kDot + "never run"));
    QVERIFY(!TrayModel::needsAttention({}, in.jobs));
  }

  void connectionsSection_data() {
    QTest::addColumn<int>("own");
    QTest::addColumn<int>("remotes");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QStringList>("more");  // empty: no "More"
    QTest::newRow("12 own, no remote") << 12 << 0 << 12 << QStringList{};
    QTest::newRow("13 own, no remote") << 13 << 0 << 12 << QStringList{"Conn 13"};
    // The own connections past the limit come first in "More", then the remotes under their
    // header. The separator stands between the two groups, so the rows with just one group have
    // none.
    QTest::newRow("13 own and 2 remotes")
        << 13 << 2 << 12 << QStringList{"Conn 13", "-", "rclone.conf", "r1", "r2"};
    QTest::newRow("3 own and 2 remotes") << 3 << 2 << 3 << QStringList{"rclone.conf", "r1", "r2"};
    QTest::newRow("12 own and 1 remote") << 12 << 1 << 12 << QStringList{"rclone.conf", "r1"};
  }
  void connectionsSection() {
    QFETCH(int, own);
    QFETCH(int, remotes);
    QFETCH(int, shown);
    QFETCH(QStringList, more);
    TrayInput in;
    in.connections = connections(own, remotes);
    ConnectionItem unsupported;
    unsupported.id = QStringLiteral("c99");
    unsupported.name = QStringLiteral("Unsupported");
    unsupported.source = QStringLiteral("vantrelfs");
    // The entry goes in near the front, inside the first 12. It must be filtered out before the
    // cut, otherwise it would use up a place and one connection fewer would be shown.
    in.connections.insert(1, unsupported);
    const QList<TrayItem> items = TrayModel::build(in);
    const QStringList lines = section(items, "Open");
    // One line for the header, one for each connection shown, and one for "More" when there is
    // something to put in it.
    QCOMPARE(lines.size(), 1 + shown + (more.isEmpty() ? 0 : 1));
    QVERIFY(!lines.contains("Unsupported"));
    QCOMPARE(lines[1], QStringLiteral("This Computer"));
    // Needs no null check, as the comparison above has already found this text in the section and
    // a failed QCOMPARE leaves the function.
    const TrayItem* first = find(items, "This Computer");
    QCOMPARE(first->action, (TrayAction{Kind::OpenConnection, QStringLiteral("local")}));
    QCOMPARE(first->icon, in.connections[0].symbol());
    const TrayItem* submenu = find(items, "More");
    QCOMPARE(submenu != nullptr, !more.isEmpty());
    // The absence was checked just above, so for rows without "More" the test ends here as passed.
    if (!submenu) return;
    QCOMPARE(texts(submenu->children), more);
    for (const TrayItem& i : submenu->children) {
      QVERIFY(i.icon.isEmpty());
      // The header and the separator among the children open nothing, so the check is limited to
      // actions.
      if (i.type == Type::Action) QCOMPARE(i.action.kind, Kind::OpenConnection);
    }
    if (remotes > 0)
      QCOMPARE(submenu->children.last().action.id, QStringLiteral("rclone:r%1").arg(remotes));
  }

  void commandsAtTheEnd_data() {
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("canCheck");
    // Being able to check makes no difference without a configured feed: the item is left out
    // altogether.
    QTest::newRow("local build") << false << true;
    QTest::newRow("feed, can't check yet") << true << false;
    QTest::newRow("feed, can check") << true << true;
  }
  void commandsAtTheEnd() {
    QFETCH(bool, configured);
    QFETCH(bool, canCheck);
    TrayInput in;
    in.updatesConfigured = configured;
    in.canCheckForUpdates = canCheck;
    const QList<TrayItem> items = TrayModel::build(in);
    // The tail is three commands, a separator and Quit, so 5 items, or 6 with the update check.
    // Taking it from the end keeps the sections above out of the comparison.
    QStringList tail = texts(items.mid(items.size() - (configured ? 6 : 5)));
    QStringList expected{"Open VantrelFS", "New Connection…", "Settings…"};
    if (configured) expected << "Check for Updates…";
    expected << "-"
             << "Quit VantrelFS";
    QCOMPARE(tail, expected);
    QCOMPARE(find(items, "Open VantrelFS")->shortcut, QKeySequence(Qt::CTRL | Qt::Key_O));
    QCOMPARE(find(items, "Settings…")->shortcut, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QCOMPARE(find(items, "Quit VantrelFS")->shortcut, QKeySequence(Qt::CTRL | Qt::Key_Q));
    // With a feed configured the item is always present, and canCheckForUpdates decides whether it
    // can be chosen.
    if (configured) QCOMPARE(find(items, "Check for Updates…")->enabled, canCheck);
  }

  void relativeDates_data() {
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("text");
    QTest::newRow("now") << qint64(0) << "now";
    // A negative age puts the time 30 seconds ahead of now; it reads as "now" and not as a time to
    // come.
    QTest::newRow("future") << qint64(-30) << "now";
    QTest::newRow("one second") << qint64(1) << "1 second ago";
    // 150 seconds are two and a half minutes, cut to 2.
    QTest::newRow("minutes") << qint64(150) << "2 minutes ago";
    // 400 days before this date falls in November of the year before. The factor is 64-bit, so the
    // product is computed in that width.
    QTest::newRow("one year and more") << qint64(400) * 86400 << "last year";
  }
  void relativeDates() {
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, text);
    const QDateTime now(QDate(2026, 12, 17), QTime(12, 0));
    QCOMPARE(Fmt::relative(now.addSecs(-secondsAgo), now), text);
    // Exactly one day back is given as a word, not as a count of hours.
    QCOMPARE(Fmt::relative(now.addDays(-1), now), QStringLiteral("yesterday"));
  }
};

QTEST_GUILESS_MAIN(TrayModelTest)
#include "TrayModelTest.moc"
