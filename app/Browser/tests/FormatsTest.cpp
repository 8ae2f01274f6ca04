// How entries, sizes, dates and speeds read: kind names, byte counts, dates, speeds, hidden names.
#include <QtTest>

#include "Helpers/Formats.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// An unset isBucket is a case of its own, so the rows can cover flags that are true, false and
// absent.
Entry entry(const QString& name, bool isDir = false, std::optional<bool> isBucket = std::nullopt) {
  Entry e;
  e.name = name;
  e.path = QStringLiteral("dir/") + name;
  e.isDir = isDir;
  e.isBucket = isBucket;
  return e;
}

// The text expected wherever a value is unknown: a negative count, a missing date, an unusable
// speed.
const QString dash = QString(QChar(0x2014));

}  // namespace

// Qt Test runs each slot once per row of the _data slot that shares its name. The slots run in the
// order declared, in one process, so a default locale changed by one is seen by those after it.
class FormatsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Runs once before the other slots. The expected texts are English ones, such as "1.5 kB" and
  // "12,345", so the surroundings must be fixed first.
  void initTestCase() { test::pinEnvironment(); }

  // The rows follow the order of precedence: a true bucket flag beats the folder flag, a folder
  // beats its extension, and only then does the text after the last dot decide.
  void kindNames_data() {
    QTest::addColumn<Entry>("item");
    QTest::addColumn<QString>("kind");
    QTest::newRow("bucket that is also a folder") << entry("photos", true, true) << "Bucket";
    QTest::newRow("bucket flag wins over a file") << entry("photos", false, true) << "Bucket";
    QTest::newRow("folder") << entry("Documents", true) << "Folder";
    // The folder flag is looked at before the extension, so "x.pdf" is no PDF here, and a false
    // bucket flag counts like an absent one.
    QTest::newRow("folder with bucket false") << entry("x.pdf", true, false) << "Folder";
    QTest::newRow("no extension") << entry("README") << "Document";
    QTest::newRow("bucket flag absent, not a folder") << entry("photos") << "Document";
    // Nothing follows the dot, so the extension is empty and the name reads as if it had none.
    QTest::newRow("trailing dot") << entry("archive.") << "Document";
    QTest::newRow("unclaimed extension") << entry("archive.xyz") << "XYZ file";
    // The leading dot is also the last one, so everything after it is the extension, put in
    // capitals like "XYZ" above.
    QTest::newRow("dot-name is all extension") << entry(".DS_Store") << "DS_STORE file";
    QTest::newRow("known type") << entry("report.pdf") << "PDF document";
    QTest::newRow("known type in capitals") << entry("REPORT.PDF") << "PDF document";
    QTest::newRow("last extension counts") << entry("backup.tar.gz") << "Gzip archive";
    QTest::newRow("text") << entry("notes.txt") << "plain text document";
  }
  void kindNames() {
    QFETCH(Entry, item);
    QFETCH(QString, kind);
    QCOMPARE(kindName(item), kind);
  }

  void byteCounts_data() {
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    // QFETCH needs the exact type of the column, so the numbers are wrapped in qint64; a bare int
    // would not match.
    QTest::newRow("unknown") << qint64(-1) << dash;
    QTest::newRow("zero") << qint64(0) << "0 bytes";
    QTest::newRow("one") << qint64(1) << "1 byte";
    QTest::newRow("below a kilobyte") << qint64(999) << "999 bytes";
    QTest::newRow("a kilobyte") << qint64(1000) << "1.0 kB";
    QTest::newRow("decimal, not binary") << qint64(1024) << "1.0 kB";
    QTest::newRow("one and a half") << qint64(1500) << "1.5 kB";
    // 999,999 / 1000 rounds to 1000.0 at one decimal, which must move on to the next unit instead
    // of reading "1000.0 kB".
    QTest::newRow("rounds up into the next unit") << qint64(999999) << "1.0 MB";
    // 1.25 is exact in binary, so this is a true tie: rounding half to even would give 1.2.
    QTest::newRow("rounds half up") << qint64(1250000) << "1.3 MB";
    QTest::newRow("megabytes") << qint64(123456789) << "123.5 MB";
    QTest::newRow("gigabytes") << qint64(5368709120) << "5.4 GB";
    QTest::newRow("terabytes") << qint64(1000000000000) << "1.0 TB";
    // 2^63 - 1 is about 9.22 * 10^18, so the units must reach EB to cover the whole range of
    // qint64.
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "9.2 EB";
  }
  void byteCounts() {
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QCOMPARE(Fmt::bytes(count), text);
  }

  // Most expected texts are built with Fmt::bytes, so these rows check the conversion from double
  // and the suffix, not the byte format again.
  void speeds_data() {
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("text");
    QTest::newRow("truncated") << 1500.9 << Fmt::bytes(1500) + "/s";
    QTest::newRow("negative") << -1.0 << dash + "/s";
    QTest::newRow("zero") << 0.0 << Fmt::bytes(0) + "/s";
    // The fraction is dropped before the sign counts: -0.5 becomes 0, while -1.0 stays negative
    // and reads as unknown.
    QTest::newRow("small negative truncates to zero") << -0.5 << Fmt::bytes(0) + "/s";
    QTest::newRow("not a number") << std::nan("") << dash + "/s";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << dash + "/s";
    // The largest qint64 is about 9.22e18. Converting a larger double, an infinity or a NaN to it
    // is undefined in C++, so such speeds must be caught before the cast.
    QTest::newRow("beyond 64 bits") << 1e19 << dash + "/s";
  }
  void speeds() {
    QFETCH(double, speed);
    QFETCH(QString, text);
    QCOMPARE(Fmt::speed(speed), text);
  }

  void dates_data() {
    QTest::addColumn<std::optional<Timestamp>>("when");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("text");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    const Timestamp t{1797506460, 500000000, 0};  // 2026-12-17T11:21:00.5Z
    QTest::newRow("none") << std::optional<Timestamp>() << us << "UTC" << dash;
    // The value that stands in for a missing date when sorting must not be shown as a real date.
    QTest::newRow("distant past") << std::optional(kDistantPast) << us << "UTC" << dash;
    // The column holds an optional, so the time is wrapped to match its type. The half second does
    // not show.
    QTest::newRow("en_US, UTC") << std::optional(t) << us << "UTC"
                                << "Dec 17, 2026, 11:21 AM";
    QTest::newRow("user's zone") << std::optional(t) << us << "Asia/Tokyo"
                                 << "Dec 17, 2026, 8:21 PM";
    // Kiritimati is 14 hours ahead of UTC: 11:21 + 14:00 = 25:21, which is 1:21 on the next day.
    QTest::newRow("day changes with the zone") << std::optional(t) << us << "Pacific/Kiritimati"
                                               << "Dec 18, 2026, 1:21 AM";
    // Berlin is one hour ahead in December, and the German format uses the 24-hour clock.
    QTest::newRow("de_DE") << std::optional(t) << de << "Europe/Berlin"
                           << "17. Dez. 2026 12:21";
  }
  void dates() {
    QFETCH(std::optional<Timestamp>, when);
    QFETCH(QLocale, locale);
    QFETCH(QString, zone);
    QFETCH(QString, text);
    QCOMPARE(Fmt::date(when, locale, QTimeZone(zone.toLatin1())), text);
  }

  void countsAreGrouped() {
    QCOMPARE(Fmt::count(12345), QStringLiteral("12,345"));
    // Under the C locale texts are still written as a desktop writes them.
    QLocale::setDefault(QLocale::c());
    // QLocale::c() leaves out group separators, so using the default locale as it stands would
    // give "1234567".
    QCOMPARE(Fmt::count(1234567), QStringLiteral("1,234,567"));
    QCOMPARE(Fmt::bytes(1500), QStringLiteral("1.5 kB"));
    // Put back for the slots that follow: countsWithNouns also formats with the default locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }

  void countsWithNouns_data() {
    QTest::addColumn<qint64>("n");
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << qint64(0) << true << "0 files";
    QTest::newRow("one") << qint64(1) << true << "1 file";
    QTest::newRow("two") << qint64(2) << true << "2 files";
    // The singular goes with the value 1 alone, not with numbers that end in 1.
    QTest::newRow("eleven") << qint64(11) << true << "11 files";
    QTest::newRow("many, grouped") << qint64(12345) << true << "12,345 files";
    QTest::newRow("many, plain") << qint64(12345) << false << "12345 files";
    QTest::newRow("one, plain") << qint64(1) << false << "1 file";
  }

  void countsWithNouns() {
    QFETCH(qint64, n);
    QFETCH(bool, grouped);
    QFETCH(QString, text);
    const QString one = QStringLiteral("file"), many = QStringLiteral("files");
    // A C locale passed in by the caller is obeyed and gives "12345"; only as the default locale,
    // as in countsAreGrouped, does it give way to desktop grouping.
    QCOMPARE(grouped ? Fmt::counted(n, one, many) : Fmt::counted(n, one, many, QLocale::c()), text);
  }

  void sortDates() {
    Entry dated = entry("a");
    dated.modTime = Timestamp{100, 0, 0};
    QCOMPARE(sortDate(dated), (Timestamp{100, 0, 0}));
    const Entry undated = entry("b");
    QCOMPARE(sortDate(undated), kDistantPast);
    // An undated entry must sort below a time one second above the lowest qint64, so practically
    // no real date can come before it. The extra parentheses keep the commas in the braces from
    // splitting the macro's arguments.
    QVERIFY((sortDate(undated) < Timestamp{std::numeric_limits<qint64>::min() + 1, 0, 0}));
    QVERIFY(sortDate(undated) < sortDate(dated));
  }

  void hiddenNames() {
    const QList<Entry> all{entry(".git", true), entry("a"), entry(".env"), entry("b", true),
                           entry("x.y.z")};
    auto names = [](const QList<Entry>& list) {
      QStringList out;
      for (const Entry& e : list) out << e.name;
      return out;
    };
    // A leading dot alone hides an entry, file or folder; the later dots of "x.y.z" do not. The
    // entries left keep their order.
    QCOMPARE(names(visible(all, false)), (QStringList{"a", "b", "x.y.z"}));
    QCOMPARE(names(visible(all, true)), (QStringList{".git", "a", ".env", "b", "x.y.z"}));
  }
};

// Runs the tests on a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(FormatsTest)

#include "FormatsTest.moc"
