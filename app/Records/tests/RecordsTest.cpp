// The records of the engine's replies: strict dates, strict decoding, encoding, equality, and the
// two computed rules (a connection's symbol, the provider filter).
#include <QDir>
#include <QSet>
#include <QTest>

#include "Client/Rfc3339.h"
#include "Records/BucketSettings.h"
#include "Records/ConnectionItem.h"
#include "Records/Hello.h"
#include "Records/Job.h"
#include "Records/Listing.h"
#include "Records/Preset.h"
#include "Records/Transfer.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

Json parse(const char* text) { return Json::parse(text); }
// The dump is compact and keeps the order in which members() visits the fields, so comparing this
// text also checks key order and which keys are left out.
QString text(const Json& j) { return QString::fromStdString(j.dump()); }

// The description of the decoding failure, or "" when it decoded.
template <class T>
QString decodeFailure(const Json& j) {
  // Only DecodeError becomes text; another exception passes on to the caller. Callers parse the
  // JSON before calling, so malformed JSON can't be mistaken for a refused record.
  try {
    codec::decode<T>(j);
    return {};
  } catch (const DecodeError& e) {
    return QString::fromStdString(e.what());
  }
}

// A running transfer with the required members, a null eta, and neither jobId nor current. Tests
// parse it afresh, so one that erases or changes a member doesn't affect the others.
const char* kTransfer = R"({"id":"t1","kind":"copy","label":"a.txt","source":"local",
  "destination":{"connection":"disk","path":"in"},"state":"running",
  "createdAt":"2024-03-07T14:05:09.123456789+01:00",
  "progress":{"bytes":1,"totalBytes":2,"speed":0.5,"eta":null,"transfers":0,"totalTransfers":1,
              "deletes":0,"checks":0,"errors":0}})";

}  // namespace

// QtTest runs the private slots as tests, and a slot with a partner ending in _data once for each
// row of that partner. QFETCH finds a column by its name and type, so both must agree with
// addColumn in the partner.
class RecordsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // QtTest calls this once before the first test, so the environment is set before a record is
  // decoded.
  void initTestCase() { test::pinEnvironment(); }

  void datesParse_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("nanos");
    // The fraction is read as nanoseconds, filled with zeros on the right: .123 becomes 123000000.
    QTest::newRow("three digits") << "2024-03-07T14:05:09.123Z" << qint64(1709820309) << 123000000;
    // An offset of +01:00 means the clock is an hour ahead of UTC, so the result is 3600 seconds
    // less than in the row above: 1709820309 - 3600 = 1709816709.
    QTest::newRow("nine digits, offset")
        << "2024-03-07T14:05:09.123456789+01:00" << qint64(1709816709) << 123456789;
    QTest::newRow("whole seconds") << "2024-03-07T14:05:09Z" << qint64(1709820309) << 0;
    // A negative offset is added instead: 19:00 plus five hours is midnight of 1970-01-01, second
    // 0.
    QTest::newRow("negative offset") << "1969-12-31T19:00:00-05:00" << qint64(0) << 0;
    QTest::newRow("leap day") << "2024-02-29T00:00:00Z" << qint64(1709164800) << 0;
    // Digits after the ninth are accepted but don't change the result; here the tenth is a 1 and
    // nanos stays 123456789.
    QTest::newRow("more than nine digits")
        << "2024-03-07T14:05:09.1234567891Z" << qint64(1709820309) << 123456789;
  }
  void datesParse() {
    QFETCH(QString, input);
    QFETCH(qint64, seconds);
    QFETCH(int, nanos);
    const auto t = Rfc3339::parse(input);
    // QVERIFY returns from the test when it fails, so t is dereferenced below only when it holds a
    // value.
    QVERIFY(t);
    QCOMPARE(t->seconds, seconds);
    QCOMPARE(t->nanos, nanos);
  }

  void badDatesFail_data() {
    QTest::addColumn<QString>("input");
    // Near misses of the accepted form: a blank or small letters as separators, no zone, days the
    // month doesn't have (2023 has no 29 February, 2024 does), hour 24, second 60, a dot without
    // digits, an offset without colon or with hour 24, single-digit month and day, and text after
    // the end. The input doubles as the row's name.
    for (const char* bad : {"2024-03-07 14:05:09Z", "2024-03-07t14:05:09z", "2024-03-07T14:05:09",
                            "2024-02-30T00:00:00Z", "2023-02-29T00:00:00Z", "2024-03-07T24:00:00Z",
                            "2024-03-07T14:05:60Z", "2024-03-07T14:05:09.Z",
                            "2024-03-07T14:05:09+0100", "2024-03-07T14:05:09+24:00",
                            "2024-3-7T14:05:09Z", "2024-03-07T14:05:09Zjunk", "no date", ""})
      QTest::newRow(bad) << QString::fromLatin1(bad);
  }
  void badDatesFail() {
    QFETCH(QString, input);
    QVERIFY(!Rfc3339::parse(input));
    // Everything but modTime is valid, so the failure can come only from the date. Although
    // modTime is optional, a bad date fails the whole entry instead of counting as absent.
    Json entry = parse(R"({"name":"a","path":"a","isDir":false,"size":1})");
    entry["modTime"] = input.toStdString();
    // The message quotes the input as it came; for the empty input it ends right after the blank.
    QCOMPARE(decodeFailure<Entry>(entry), QStringLiteral("bad date %1").arg(input));
  }

  // Times written back come out in UTC, whole seconds, with "Z".
  void datesWriteUtcWholeSeconds() {
    Job job = codec::decode<Job>(parse(R"({"id":"j","name":"n","mode":"copy",
      "source":{"connection":"local","path":"/a"},"destination":{"connection":"disk","path":""},
      "schedule":{"daily":"03:00","enabled":true},
      "createdAt":"2024-03-07T14:05:09.123456789+01:00","updatedAt":"2024-03-07T13:05:09Z"})"));
    // Only the seconds are compared: 14:05:09 at +01:00 is 13:05:09 in UTC, but createdAt still
    // holds its fraction in nanos while updatedAt has 0 there. The fraction is lost on encoding,
    // not on decoding.
    QCOMPARE(job.createdAt->seconds, job.updatedAt->seconds);
    const Json out = codec::encode(job);
    QCOMPARE(QString::fromStdString(out["createdAt"]), QStringLiteral("2024-03-07T13:05:09Z"));
    // Absent optionals stay out: no checksum, no "every", no null anywhere.
    QCOMPARE(
        text(out),
        QStringLiteral(
            R"({"id":"j","name":"n","mode":"copy","source":{"connection":"local","path":"/a"},)"
            R"("destination":{"connection":"disk","path":""},"schedule":{"daily":"03:00","enabled":true},)"
            R"("createdAt":"2024-03-07T13:05:09Z","updatedAt":"2024-03-07T13:05:09Z"})"));
  }

  // Replies that decode, with what they leave absent.
  void repliesDecode() {
    // The unknown key "extra" is ignored, and -1 is a valid size, the mark of an unknown one.
    const Entry e = codec::decode<Entry>(
        parse(R"({"name":"a","path":"x/a","isDir":false,"size":-1,"extra":1})"));
    QVERIFY(!e.modTime && !e.isBucket && !e.mimeType);
    QVERIFY(codec::decode<Listing>(
                parse(R"({"connection":"c","path":"","entries":[],"features":{"publicLink":true,
      "serverSideCopy":false,"serverSideMove":false,"bucketBased":false,"s3":false,"about":true}})"))
                .entries.isEmpty());
    // Keys are matched by name, not position: this object has another order than Hello::members
    // and a pid that Hello lacks.
    QCOMPARE(
        codec::decode<Hello>(parse(R"({"pid":42,"rclone":"v1","root":"/r","version":"0.1"})")).root,
        QStringLiteral("/r"));
    const ConnectionList list =
        codec::decode<ConnectionList>(parse(R"({"connections":[{"id":"local","name":"This Computer",
      "source":"local","backend":"local","supported":true}],"rcloneConf":"ok","rclonePath":"/p","rcloneVersion":"1-2"})"));
    QVERIFY(!list.rcloneEditing);
    QVERIFY(!list.connections[0].editable);  // absent, which differs from false
    // The reply is flat, yet fills the nested entry, because Info::members hands its own visitor
    // to Entry::members before it visits the details.
    const Info info = codec::decode<Info>(parse(R"({"name":"a","path":"a","isDir":false,"size":3,
      "modTime":"2024-03-07T14:05:09Z","hashes":{"md5":"x"}})"));
    QCOMPARE(info.entry.size, qint64(3));
    QCOMPARE(info.hashes->value(QStringLiteral("md5")), QStringLiteral("x"));
    // The eta is null in the text while current and jobId are missing; for an optional member both
    // come out as no value.
    const Transfer t = codec::decode<Transfer>(parse(kTransfer));
    QVERIFY(!t.progress.current && !t.progress.eta && !t.jobId);
    // 9007199254740993 is 2^53 + 1, which a double can't hold, so the comparison fails if integers
    // ever pass through one. The text also has 5.0 for an integer member and 1 for a double, and
    // both are accepted.
    QCOMPARE(codec::decode<Progress>(
                 parse(R"({"bytes":5.0,"totalBytes":9007199254740993,"speed":1,"transfers":0,
      "totalTransfers":1,"deletes":0,"checks":0,"errors":0})"))
                 .totalBytes,
             qint64(9007199254740993));
    const BucketSettings b = codec::decode<BucketSettings>(parse(
        R"({"bucket":"b","cors":[],"lifecycle":[{"id":"","enabled":true,"prefix":""}],"policy":"","versioning":""})"));
    QVERIFY(!b.errors && b.cors.isEmpty());
    // Empty texts are values and are written back; only optionals without a value are left out.
    QCOMPARE(text(codec::encode(b.lifecycle[0])),
             QStringLiteral(R"({"id":"","enabled":true,"prefix":""})"));
    const ObjectMeta m = codec::decode<ObjectMeta>(
        parse(R"({"contentType":"","cacheControl":"","contentDisposition":"",
      "contentEncoding":"","contentLanguage":"","metadata":{},"size":0})"));
    QVERIFY(m.metadata.isEmpty() && !m.etag);
  }

  // A listing's entries of one type share one text of it; other entries keep theirs.
  void listingSharesTypes() {
    // Decoding has to run Listing::decoded() at its end for this to pass. Entry "a" puts its type
    // in the table, "b" adds a second one, "c" finds the first and takes over its text, and "d"
    // has no type and is skipped.
    const Listing l = codec::decode<Listing>(parse(R"({"connection":"c","path":"","entries":[
      {"name":"a","path":"a","isDir":false,"size":1,"mimeType":"text/plain"},
      {"name":"b","path":"b","isDir":false,"size":1,"mimeType":"image/png"},
      {"name":"c","path":"c","isDir":false,"size":1,"mimeType":"text/plain"},
      {"name":"d","path":"d","isDir":true,"size":-1}],"features":{"publicLink":true,
      "serverSideCopy":false,"serverSideMove":false,"bucketBased":false,"s3":false,"about":true}})"));
    QCOMPARE(l.entries.size(), 4);
    QCOMPARE(*l.entries[2].mimeType, QStringLiteral("text/plain"));
    // Compares the addresses of the characters, not the characters: equal text in two buffers
    // would fail here. QString's implicit sharing makes both entries point to one buffer.
    QCOMPARE(l.entries[0].mimeType->constData(), l.entries[2].mimeType->constData());
    QCOMPARE(*l.entries[1].mimeType, QStringLiteral("image/png"));
    QVERIFY(!l.entries[3].mimeType);
  }

  // Replies that fail as a whole.
  void repliesFail_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("json");
    QTest::newRow("entries null") << "Listing"
                                  << R"({"connection":"c","path":"","entries":null,"features":{}})";
    QTest::newRow("hello without root") << "Hello"
                                        << R"({"version":"1","rclone":"v"})";
    // The member isn't optional, so null is refused, unlike the null eta of a transfer.
    QTest::newRow("supported null")
        << "ConnectionList"
        << R"({"connections":[{"id":"a","name":"a","source":"rclone","backend":"s3","supported":null}],
                                          "rcloneConf":"ok","rclonePath":"","rcloneVersion":""})";
    QTest::newRow("key of another case") << "Hello"
                                         << R"({"Version":"1","rclone":"v","root":"/"})";
    // A number with a fraction is refused instead of being cut to 1, while 5.0 in repliesDecode
    // passes because its value is whole.
    QTest::newRow("fractional integer") << "Entry"
                                        << R"({"name":"a","path":"a","isDir":false,"size":1.5})";
    QTest::newRow("text for a boolean") << "Entry"
                                        << R"({"name":"a","path":"a","isDir":"no","size":1})";
    // This is 2^64 - 1, beyond the qint64 maximum of 9223372036854775807. Wrapped round it would
    // become -1 and pass for an unknown size.
    QTest::newRow("integer above 64 bits")
        << "Entry"
        << R"({"name":"a","path":"a","isDir":false,"size":18446744073709551615})";
    // 2147483648 is 2^31, one more than a signed 32-bit integer holds.
    QTest::newRow("maxAgeSeconds above 32 bits")
        << "CORSRule"
        << R"({"allowedOrigins":["*"],"allowedMethods":["GET"],"maxAgeSeconds":2147483648})";
    // The null sits in a record inside a list; the failure still reaches the outermost reply, so
    // no partly filled settings come back.
    QTest::newRow("allowedOrigins null")
        << "BucketSettings"
        << R"({"bucket":"b","cors":[{"allowedOrigins":null,"allowedMethods":[]}],"lifecycle":[],
                                               "policy":"","versioning":""})";
    // An optional may be absent or null, but once it has a value the type must fit; a wrong one
    // isn't treated as absent.
    QTest::newRow("present optional of a wrong type")
        << "Entry"
        << R"({"name":"a","path":"a","isDir":false,"size":1,"mimeType":3})";
    QTest::newRow("map with a number")
        << "ObjectMeta"
        << R"({"contentType":"","cacheControl":"","contentDisposition":"","contentEncoding":"",
                                             "contentLanguage":"","metadata":{"a":1},"size":0})";
    QTest::newRow("list instead of a record") << "Hello"
                                              << "[]";
  }
  void repliesFail() {
    QFETCH(QString, kind);
    QFETCH(QString, json);
    const Json j = Json::parse(json.toStdString());
    // Stays empty when no branch below matches, so a row with a kind that has no branch fails at
    // the end instead of passing unnoticed. A new kind needs its own line here.
    QString failure;
    if (kind == QLatin1String("Listing")) failure = decodeFailure<Listing>(j);
    if (kind == QLatin1String("Hello")) failure = decodeFailure<Hello>(j);
    if (kind == QLatin1String("ConnectionList")) failure = decodeFailure<ConnectionList>(j);
    if (kind == QLatin1String("Entry")) failure = decodeFailure<Entry>(j);
    if (kind == QLatin1String("CORSRule")) failure = decodeFailure<CORSRule>(j);
    if (kind == QLatin1String("BucketSettings")) failure = decodeFailure<BucketSettings>(j);
    if (kind == QLatin1String("ObjectMeta")) failure = decodeFailure<ObjectMeta>(j);
    QVERIFY2(!failure.isEmpty(), "decoded");
  }

  void missingTransferMembersFail() {
    // Neither member is optional in Transfer, so a reply without it is refused rather than filled
    // with defaults.
    for (const char* key : {"progress", "createdAt"}) {
      // Parsed anew in each turn, so exactly one key is missing at a time.
      Json j = parse(kTransfer);
      j.erase(key);
      QVERIFY(!decodeFailure<Transfer>(j).isEmpty());
    }
  }

  void identityEqualityAndHashing() {
    // Locations are compared as plain text without normalizing the path, so the leading slash
    // makes two keys of them.
    QSet<Location> counters{{QStringLiteral("local"), QStringLiteral("docs")},
                            {QStringLiteral("local"), QStringLiteral("/docs")}};
    QCOMPARE(counters.size(), 2);
    QCOMPARE(text(codec::encode(Location{QStringLiteral("local"), QStringLiteral("docs")})),
             QStringLiteral(R"({"connection":"local","path":"docs"})"));

    Transfer a = codec::decode<Transfer>(parse(kTransfer));
    Transfer b = a;
    QCOMPARE(qHash(a), qHash(b));
    // A change deep in the nested progress makes the whole transfers unequal, while identity()
    // still gives "t1" for both. That lets a caller tell a changed transfer from another one.
    b.progress.bytes = 2;
    QVERIFY(a != b);
    QCOMPARE(a.identity(), b.identity());

    // The same instant written with another offset is the same time.
    Transfer c = a;
    // 13:05:09 UTC is the instant that kTransfer writes as 14:05:09+01:00, with the same
    // nanoseconds. Equality and hash must both ignore how the offset was written.
    c.createdAt = *Rfc3339::parse(u"2024-03-07T13:05:09.123456789Z");
    QCOMPARE(a, c);
    QCOMPARE(qHash(a), qHash(c));

    ConnectionItem x;
    ConnectionItem y = x;
    // An editable without a value and one holding false are different states, and equality must
    // keep them apart.
    y.editable = false;
    QVERIFY(x != y);
  }

  void blankJob() {
    // The id, name and destination are plain members, so they are written even when empty, while
    // the unset optionals don't appear at all.
    const Json j = codec::encode(Job::blank());
    QCOMPARE(text(j),
             QStringLiteral(
                 R"({"id":"","name":"","mode":"copy","source":{"connection":"local","path":"%1"},)"
                 R"("destination":{"connection":"","path":""}})")
                 .arg(QDir::homePath()));
  }

  void connectionSymbol_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("preset");  // "-" for none
    QTest::addColumn<QString>("symbol");
    QTest::newRow("this computer") << "local"
                                   << "-"
                                   << "laptopcomputer";
    QTest::newRow("rclone remote, sftp preset") << "rclone"
                                                << "sftp"
                                                << "terminal";
    QTest::newRow("sibling garage service") << "vantrel"
                                            << "garage"
                                            << "bundle:GarageMark";
    QTest::newRow("sibling rustfs service") << "vantrel"
                                            << "rustfs"
                                            << "cylinder.split.1x2";
    QTest::newRow("sibling service, no preset") << "vantrel"
                                                << "-"
                                                << "cylinder.split.1x2";
    // Here the source decides: the same preset "s3" gives another symbol in the next row, where
    // only the source differs.
    QTest::newRow("garage instance") << "dodezazav"
                                     << "s3"
                                     << "bundle:GarageMark";
    QTest::newRow("saved s3") << "vantrelfs"
                              << "s3"
                              << "externaldrive.connected.to.line.below";
    // Preset names are compared with case, so "Garage" gets the same symbol as a connection
    // without a preset, and "garage" in the next row gets its own.
    QTest::newRow("saved Garage (case)") << "vantrelfs"
                                         << "Garage"
                                         << "externaldrive.connected.to.line.below";
    QTest::newRow("saved garage") << "vantrelfs"
                                  << "garage"
                                  << "bundle:GarageMark";
    QTest::newRow("saved r2") << "vantrelfs"
                              << "r2"
                              << "cloud";
    QTest::newRow("saved smb") << "vantrelfs"
                               << "smb"
                               << "server.rack";
    QTest::newRow("saved, no preset") << "vantrelfs"
                                      << "-"
                                      << "externaldrive.connected.to.line.below";
  }
  void connectionSymbol() {
    QFETCH(QString, source);
    QFETCH(QString, preset);
    QFETCH(QString, symbol);
    ConnectionItem item;
    item.source = source;
    // With "-" the preset keeps no value, which differs from a preset set to an empty text.
    if (preset != QLatin1String("-")) item.preset = preset;
    QCOMPARE(item.symbol(), symbol);
  }

  void providerFilter_data() {
    QTest::addColumn<QString>("filter");  // "-" for none
    QTest::addColumn<QString>("provider");
    QTest::addColumn<bool>("applies");
    QTest::newRow("absent") << "-"
                            << "AWS" << true;
    QTest::newRow("empty") << ""
                           << "AWS" << true;
    QTest::newRow("either name") << "AWS,Minio"
                                 << "Minio" << true;
    // The filter is split at the comma first and each piece trimmed afterwards, so " AWS " matches
    // "AWS".
    QTest::newRow("blanks around names") << " AWS ,\tMinio\t"
                                         << "AWS" << true;
    QTest::newRow("empty piece skipped") << "AWS,,Minio"
                                         << "Minio" << true;
    QTest::newRow("case counts") << "aws"
                                 << "AWS" << false;
    QTest::newRow("negated name") << "!AWS"
                                  << "AWS" << false;
    QTest::newRow("negated other") << "!AWS"
                                   << "Minio" << true;
    // Nothing is left after the "!", so no piece is compared, found stays false and the negation
    // turns it into true.
    QTest::newRow("bang alone") << "!"
                                << "AWS" << true;
    // Trimming removes only spaces and tabs; the line break stays in the piece, which then differs
    // from "AWS".
    QTest::newRow("line break not trimmed") << "AWS\n"
                                            << "AWS" << false;
    // Splitting drops only pieces of length zero. The piece " " is kept, trimmed to nothing
    // afterwards, and so equals the empty provider.
    QTest::newRow("blank piece equals empty") << "AWS, "
                                              << "" << true;
  }
  void providerFilter() {
    QFETCH(QString, filter);
    QFETCH(QString, provider);
    QFETCH(bool, applies);
    // "-" has to stand for the absent filter because "" is already used for the empty one, and
    // both cases are tested.
    const std::optional<QString> f =
        filter == QLatin1String("-") ? std::nullopt : std::optional<QString>(filter);
    QCOMPARE(matchProvider(f, provider), applies);
  }
};

// Supplies main(). The include after it brings in the moc code of RecordsTest, which needs the
// full class above it because the class is declared in a .cpp file.
QTEST_MAIN(RecordsTest)
#include "RecordsTest.moc"
