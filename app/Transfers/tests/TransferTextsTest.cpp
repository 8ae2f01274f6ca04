// The texts of a transfer (status, percentage, speed, remaining time, icon, route) and the
// commands its row offers, as a table of records.
#include <QtTest>

#include "Helpers/Formats.h"
#include "Transfers/TransferTexts.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using Command = TransferText::Command;

namespace {

// The bare record has no progress, times or error set, and the tests add what they need. The
// destination id contains a colon itself, which the route test relies on.
Transfer make(const QString& state, const QString& kind = QStringLiteral("copy")) {
  Transfer t;
  t.id = QStringLiteral("t1-1");
  t.kind = kind;
  t.label = QStringLiteral("photos");
  t.source = QStringLiteral("local");
  t.destination = Location{QStringLiteral("rclone:disk"), QStringLiteral("in/photos")};
  t.state = state;
  return t;
}

// Takes the record by value and returns the changed copy, so one base can feed several rows. An
// eta left out means that there is no estimate, which is different from an estimate of zero.
Transfer withProgress(Transfer t, qint64 bytes, qint64 total, double speed = 0,
                      std::optional<double> eta = {}) {
  t.progress.bytes = bytes;
  t.progress.totalBytes = total;
  t.progress.speed = speed;
  t.progress.eta = eta;
  return t;
}

// The optional keeps two cases apart, no error at all and an error with empty text. The status
// rows test both, because both must fall back to the plain state name.
Transfer withError(Transfer t, std::optional<QString> error) {
  t.error = std::move(error);
  return t;
}

}  // namespace

// Lets addColumn and QFETCH carry these types through the test tables. The macro must stand at
// global scope, outside vfsapp, and ahead of the tables that use the types.
Q_DECLARE_METATYPE(vfsapp::Transfer)
Q_DECLARE_METATYPE(QList<vfsapp::TransferText::Command>)

class TransferTextsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  void percentages_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("percent");  // empty: none shown
    QTest::addColumn<double>("fraction");  // -1: indeterminate
    // The percentage is cut, not rounded: 999 of 1000 is 99.9 and shows as 99%, so 100% never
    // appears before the last byte. The fraction keeps the exact 0.999.
    QTest::newRow("99.9 % is not yet 100") << qint64(999) << qint64(1000) << "99%" << 0.999;
    // With a total of 0 there is nothing to divide by, so both results are absent, even though 5
    // bytes have already moved.
    QTest::newRow("total 0: none") << qint64(5) << qint64(0) << "" << -1.0;
    QTest::newRow("half") << qint64(32) << qint64(64) << "50%" << 0.5;
    // 70 of 64 would be about 109%; both values stop at full.
    QTest::newRow("more than the total: full") << qint64(70) << qint64(64) << "100%" << 1.0;
    QTest::newRow("nothing yet") << qint64(0) << qint64(64) << "0%" << 0.0;
  }
  void percentages() {
    QFETCH(qint64, bytes);
    QFETCH(qint64, total);
    QFETCH(QString, percent);
    QFETCH(double, fraction);
    const Progress p = withProgress(make("running"), bytes, total).progress;
    // An absent result becomes the table's marker, an empty text here and -1 for the fraction, so
    // one comparison covers both cases.
    QCOMPARE(TransferText::percentDone(p).value_or(QString()), percent);
    QCOMPARE(TransferText::fraction(p).value_or(-1.0), fraction);
  }

  // Parts are cut to whole units and a zero part is dropped, so 120 is "2m" and not "2m 0s". From
  // an hour up the seconds go: 3725 is 1 hour, 2 minutes and 5 seconds, and shows as "1h 2m".
  void durations_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0s";
    QTest::newRow("seconds") << 5.7 << "5s";
    QTest::newRow("minutes and seconds") << 65.0 << "1m 5s";
    QTest::newRow("whole minutes") << 120.0 << "2m";
    QTest::newRow("hours and minutes") << 3725.0 << "1h 2m";
    QTest::newRow("whole hour") << 3600.0 << "1h";
    // Negative, infinite and NaN input all give an empty text, which callers can treat as no
    // duration.
    QTest::newRow("negative") << -1.0 << "";
    QTest::newRow("not finite") << std::numeric_limits<double>::infinity() << "";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "";
  }
  void durations() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(TransferText::duration(seconds), text);
  }

  // Expected sizes are built with Fmt::bytes, so these rows fix the wording and the order of the
  // parts but leave the number format to that helper.
  void statusLines_data() {
    QTest::addColumn<Transfer>("transfer");
    QTest::addColumn<QString>("status");
    const QString dot = QStringLiteral(" \u00B7 ");
    const QString resume = QStringLiteral("; resume to continue where it stopped");
    Transfer running = withProgress(make("running"), 12'000'000, 64'000'000);
    QTest::newRow("queued") << make("queued") << "Waiting";
    QTest::newRow("running, bytes only")
        << running << Fmt::bytes(12'000'000) + " of " + Fmt::bytes(64'000'000);
    // The variants are copies of the running record, so the byte part stays the same and each row
    // shows what one added count does. The deletes part appears here because the count is 1; the
    // next row sets none and has no such part.
    Transfer files = running;
    files.progress.transfers = 2;
    files.progress.totalTransfers = 5;
    files.progress.deletes = 1;
    QTest::newRow("running, files and deletes")
        << files
        << Fmt::bytes(12'000'000) + " of " + Fmt::bytes(64'000'000) + dot + "2 of 5 files" + dot +
               "1 deleted";
    // The singular "file" is used when the total is 1.
    Transfer one = running;
    one.progress.transfers = 1;
    one.progress.totalTransfers = 1;
    QTest::newRow("running, one file")
        << one << Fmt::bytes(12'000'000) + " of " + Fmt::bytes(64'000'000) + dot + "1 of 1 file";
    // File counts are grouped by thousands, so 1200 shows as "1,200".
    Transfer many = running;
    many.progress.transfers = 1200;
    many.progress.totalTransfers = 3400;
    QTest::newRow("running, thousands of files")
        << many
        << Fmt::bytes(12'000'000) + " of " + Fmt::bytes(64'000'000) + dot + "1,200 of 3,400 files";
    // Unlike the percentage, the status line still names a total of 0 rather than leaving it out.
    QTest::newRow("running, total 0")
        << withProgress(make("running"), 300, 0) << Fmt::bytes(300) + " of " + Fmt::bytes(0);
    // A finished transfer reports the files it moved instead of "n of m". Without start and end
    // times there is no " in ..." part.
    Transfer done = withProgress(make("done"), 64'000'000, 64'000'000);
    done.progress.transfers = 3;
    QTest::newRow("done without times") << done << "3 files, " + Fmt::bytes(64'000'000);
    // Equal start and end times are a valid duration of zero, so the line ends with "in 0s" and is
    // not treated as lacking times.
    Transfer moved = withProgress(make("done"), 9400, 9400);
    moved.progress.transfers = 1;
    moved.startedAt = Timestamp{1000, 0, 0};
    moved.endedAt = Timestamp{1000, 0, 0};
    QTest::newRow("done, one file moved") << moved << "1 file, " + Fmt::bytes(9400) + " in 0s";
    Transfer nothing = withProgress(make("done"), 0, 0);
    QTest::newRow("done, nothing to do") << nothing << "0 files, " + Fmt::bytes(0);
    // 1065 minus 1000 is 65 seconds, which reads "1m 5s", the same text as in the durations table.
    // The deletes come before the duration.
    Transfer timed = done;
    timed.startedAt = Timestamp{1000, 0, 0};
    timed.endedAt = Timestamp{1065, 0, 0};
    timed.progress.deletes = 2;
    QTest::newRow("done with deletes and a duration")
        << timed << "3 files, " + Fmt::bytes(64'000'000) + ", 2 deleted in 1m 5s";
    // The end lies 65 seconds before the start. A negative duration has an empty text, so the line
    // needs its own wording here or it would end in a bare "in".
    Transfer backwards = done;
    backwards.startedAt = Timestamp{1065, 0, 0};
    backwards.endedAt = Timestamp{1000, 0, 0};
    QTest::newRow("done, clock went back")
        << backwards << "3 files, " + Fmt::bytes(64'000'000) + " in under a second";
    QTest::newRow("cancelled") << make("cancelled") << "Cancelled";
    // The error text takes the place of the word "Paused", and the hint about resuming follows in
    // either case.
    QTest::newRow("paused with an error")
        << withError(make("paused"), QStringLiteral("Paused when VantrelFS quit"))
        << "Paused when VantrelFS quit" + resume;
    QTest::newRow("paused without an error") << make("paused") << "Paused" + resume;
    QTest::newRow("paused with an empty error")
        << withError(make("paused"), QString()) << "Paused" + resume;
    QTest::newRow("failed without an error") << make("failed") << "Failed";
    // A failed transfer shows its error text alone, without a prefix or a hint.
    QTest::newRow("failed with an error")
        << withError(make("failed"), QStringLiteral("in/photos: permission denied"))
        << "in/photos: permission denied";
    QTest::newRow("failed with an empty error") << withError(make("failed"), QString()) << "Failed";
    // A state the code doesn't know reads as failed, so the row never has an empty status.
    QTest::newRow("unknown state") << make("stalled") << "Failed";
  }
  void statusLines() {
    QFETCH(Transfer, transfer);
    QFETCH(QString, status);
    QCOMPARE(TransferText::status(transfer), status);
  }

  // The tone is stored as an int, so the enum needs no metatype declaration of its own.
  void rowCommandsAndIcons_data() {
    QTest::addColumn<Transfer>("transfer");
    QTest::addColumn<QList<Command>>("commands");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<int>("tone");
    using T = TransferText::Tone;
    QTest::newRow("queued") << make("queued") << QList<Command>{Command::Pause, Command::Cancel}
                            << "clock" << int(T::Secondary);
    QTest::newRow("running copy") << make("running")
                                  << QList<Command>{Command::Pause, Command::Cancel}
                                  << "arrow.down.circle" << int(T::Accent);
    // The kind picks the icon while the transfer runs. In the other states the state alone
    // decides: a cancelled copy, move and sync share one icon.
    QTest::newRow("running move") << make("running", "move")
                                  << QList<Command>{Command::Pause, Command::Cancel}
                                  << "arrow.right.circle" << int(T::Accent);
    QTest::newRow("running sync") << make("running", "sync")
                                  << QList<Command>{Command::Pause, Command::Cancel}
                                  << "arrow.triangle.2.circlepath" << int(T::Accent);
    QTest::newRow("paused") << make("paused") << QList<Command>{Command::Resume, Command::Cancel}
                            << "pause.circle" << int(T::Secondary);
    QTest::newRow("done") << make("done") << QList<Command>{} << "checkmark.circle.fill"
                          << int(T::Done);
    // A failed sync can be retried, but a cancelled sync further down offers no command, unlike a
    // cancelled copy or move. The kind therefore matters for the commands too, not just for the
    // icon.
    QTest::newRow("failed sync") << make("failed", "sync") << QList<Command>{Command::Retry}
                                 << "xmark.octagon.fill" << int(T::Failed);
    QTest::newRow("cancelled copy") << make("cancelled") << QList<Command>{Command::Retry}
                                    << "minus.circle" << int(T::Secondary);
    QTest::newRow("cancelled move") << make("cancelled", "move") << QList<Command>{Command::Retry}
                                    << "minus.circle" << int(T::Secondary);
    QTest::newRow("cancelled sync")
        << make("cancelled", "sync") << QList<Command>{} << "minus.circle" << int(T::Secondary);
  }
  void rowCommandsAndIcons() {
    QFETCH(Transfer, transfer);
    QFETCH(QList<Command>, commands);
    QFETCH(QString, icon);
    QFETCH(int, tone);
    QCOMPARE(TransferText::commands(transfer), commands);
    QCOMPARE(TransferText::icon(transfer), icon);
    QCOMPARE(int(TransferText::tone(transfer)), tone);
  }

  // Speed and remaining time show only while running with a speed; no estimate, no time left.
  void speedAndRemainingTime() {
    // An estimate of 5 seconds is present in both records, so it is the zero speed in the first
    // and the paused state in the second that hide the speed.
    QCOMPARE(TransferText::speed(withProgress(make("running"), 1, 10, 0, 5.0)), std::nullopt);
    QCOMPARE(TransferText::speed(withProgress(make("paused"), 1, 10, 500, 5.0)), std::nullopt);
    // Speed and remaining time are independent: with a speed but no estimate, the first shows and
    // the second stays absent.
    const Transfer noEta = withProgress(make("running"), 1, 10, 1500);
    QCOMPARE(TransferText::speed(noEta), std::optional<QString>(Fmt::speed(1500)));
    QCOMPARE(TransferText::remaining(noEta.progress), std::nullopt);
    QCOMPARE(TransferText::remaining(withProgress(make("running"), 1, 10, 1500, 125.0).progress),
             std::optional<QString>(QStringLiteral("2m 5s left")));
  }

  void filesInTransferAndRoute() {
    // Six files are more than the four lines shown. The first four are kept in their order, so f5
    // and f6 are dropped.
    Transfer t = withProgress(make("running"), 1, 10);
    QList<Current> current;
    for (int i = 1; i <= 6; ++i)
      current.append(Current{QStringLiteral("f%1").arg(i), 10, 1, i * 10, 1.0});
    t.progress.current = current;
    const QList<TransferText::FileLine> lines = TransferText::files(t);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.first(), (TransferText::FileLine{QStringLiteral("f1"), QStringLiteral("10%")}));
    QCOMPARE(lines.last().name, QStringLiteral("f4"));
    // The list of current files is still filled, so it is the state that empties the result; a
    // paused transfer must not show files as moving.
    t.state = QStringLiteral("paused");
    QVERIFY(TransferText::files(t).isEmpty());
    // Stands in for the lookup of connection names and returns the id itself when it knows no
    // name, which is how the destination gets its text.
    auto nameOf = [](const QString& id) {
      return id == QLatin1String("local") ? QStringLiteral("This Computer") : id;
    };
    // The source shows as a name without a path. The destination adds its path after a colon, so
    // an id with a colon gives two of them.
    QCOMPARE(TransferText::route(t, nameOf),
             QStringLiteral("This Computer \u2192 rclone:disk:in/photos"));
  }

  void menuLines() {
    const QString dot = QStringLiteral(" \u00B7 ");
    // 999 of 1000 is cut to 99% here as well, so the menu and the transfers screen agree.
    QCOMPARE(TransferText::menuLine(withProgress(make("running"), 999, 1000, 2000)),
             "photos" + dot + "99%" + dot + Fmt::speed(2000));
    // With a total of 0 and no speed both parts go, along with their dots, leaving the label
    // alone.
    QCOMPARE(TransferText::menuLine(withProgress(make("running"), 300, 0)),
             QStringLiteral("photos"));
    // Queued is written in lower case within a menu line, while the status line has "Waiting".
    QCOMPARE(TransferText::menuLine(make("queued")), "photos" + dot + "waiting");
  }
};

QTEST_GUILESS_MAIN(TransferTextsTest)
#include "TransferTextsTest.moc"
