// The Garage admin records as the panes read them: strict decoding (a required member missing or
// null fails the whole answer, integers are whole signed 64-bit numbers, both health forms), the
// display rules (times, names, the bucket and key orders), the overview's texts, and the quota
// fields read in the C locale (an unreadable value is a local error, an unchanged size goes back
// exactly as read).
#include <QTest>

#include "Garage/GarageBucketsModel.h"
#include "Garage/GarageOverviewModel.h"
#include "Garage/GarageRecords.h"
#include "Helpers/Formats.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::garage;

namespace {

// Runs one text through the decoder and hands back the error's message, or nothing when it
// decodes. Just DecodeError is caught, so another kind of exception leaves the helper instead of
// counting as a refused answer.
template <class T>
std::optional<QString> failure(const char* text) {
  try {
    (void)codec::decode<T>(Json::parse(text), QStringLiteral("result"));
  } catch (const DecodeError& e) {
    return QString::fromStdString(e.what());
  }
  return std::nullopt;
}

// The nodes up are 2 while the other three node counts are 3, so a decoder that read a
// neighbouring member would give a wrong number in bothHealthFormsGiveTheNodesUp.
const char* kHealthV21 =
    R"({"status":"healthy","knownNodes":3,"connectedNodes":3,"storageNodes":3,
        "storageNodesUp":2,"partitions":256,"partitionsQuorum":256,"partitionsAllOk":250})";
// The other form: the same count of 2 comes as storageNodesOk, and storageNodesUp is absent.
const char* kHealthV20 =
    R"({"status":"degraded","knownNodes":3,"connectedNodes":2,"storageNodes":3,
        "storageNodesOk":2,"partitions":256,"partitionsQuorum":256,"partitionsAllOk":200})";

}  // namespace

class GarageRecordsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  // Each row names the type to decode (kind), the answer's text and whether decoding must fail. Qt
  // Test feeds the rows to decodingFailsOrPasses, which it finds by the name without "_data".
  void decodingFailsOrPasses_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("fails");
    // Holds the other members a bucket needs, so the text put in place of %1 alone decides whether
    // the row fails.
    const char* bucket =
        R"({"id":"b1","globalAliases":[],"websiteAccess":false,"keys":[],"objects":0,"bytes":0,%1})";
    QTest::newRow("quotas both null")
        << "info"
        << QString::fromLatin1(bucket).arg(R"("quotas":{"maxSize":null,"maxObjects":null})")
        << false;
    // The unrelated member x fills the placeholder: the text stays valid JSON, and the absence of
    // quotas is the sole reason to fail.
    QTest::newRow("quotas missing")
        << "info" << QString::fromLatin1(bucket).arg(R"("x":1)") << true;
    QTest::newRow("quotas null") << "info" << QString::fromLatin1(bucket).arg(R"("quotas":null)")
                                 << true;
    // Three allowances in one row: an empty quotas object sets no limits, a null websiteConfig
    // counts as none, and the unknown member "newer" is passed over.
    QTest::newRow("websiteConfig null")
        << "info"
        << QString::fromLatin1(bucket).arg(R"("quotas":{},"websiteConfig":null,"newer":[1,2])")
        << false;
    // A count of 1.5 must be refused, not cut to 1.
    QTest::newRow("objects a fraction")
        << "info"
        << R"({"id":"b","globalAliases":[],"websiteAccess":false,"keys":[],"objects":1.5,"bytes":0,"quotas":{}})"
        << true;
    // This is 2^63, one more than a signed 64-bit number holds. It must fail rather than wrap to a
    // negative size.
    QTest::newRow("bytes beyond 64 bits")
        << "info"
        << R"({"id":"b","globalAliases":[],"websiteAccess":false,"keys":[],"objects":1,"bytes":9223372036854775808,"quotas":{}})"
        << true;
    // 2^63 - 1 is the largest value that fits; with the row above it fixes the limit from both
    // sides.
    QTest::newRow("bytes at the 64-bit top")
        << "info"
        << R"({"id":"b","globalAliases":[],"websiteAccess":false,"keys":[],"objects":1,"bytes":9223372036854775807,"quotas":{}})"
        << false;
    // A null list is an error and an empty one is not, so the two can't be confused.
    QTest::newRow("buckets null") << "buckets"
                                  << "null" << true;
    QTest::newRow("buckets empty") << "buckets"
                                   << "[]" << false;
    QTest::newRow("node without role")
        << "status"
        << R"({"layoutVersion":1,"nodes":[{"id":"n","isUp":true}]})" << false;
    // The first node is complete and the second lacks isUp: one bad element fails the whole list,
    // it isn't dropped from it.
    QTest::newRow("node without isUp")
        << "status"
        << R"({"layoutVersion":1,"nodes":[{"id":"n","isUp":true},{"id":"m"}]})" << true;
    // The secret may be absent, and an empty name is accepted as a present one.
    QTest::newRow("key without secret")
        << "key"
        << R"({"accessKeyId":"GK1","name":"","permissions":{"createBucket":false},"buckets":[]})"
        << false;
    QTest::newRow("key without permissions")
        << "key"
        << R"({"accessKeyId":"GK1","name":"","buckets":[]})" << true;
    QTest::newRow("health v2.1") << "health" << kHealthV21 << false;
    QTest::newRow("health v2.0") << "health" << kHealthV20 << false;
    // With neither storageNodesUp nor storageNodesOk there is no count of nodes up, and the answer
    // fails.
    QTest::newRow("health without either")
        << "health"
        << R"({"status":"x","knownNodes":1,"connectedNodes":1,"storageNodes":1,"partitions":1,"partitionsQuorum":1,"partitionsAllOk":1})"
        << true;
    // A null storageNodesUp counts as absent, so the decoder goes on to storageNodesOk instead of
    // failing.
    QTest::newRow("health up null, ok given")
        << "health"
        << R"({"status":"x","knownNodes":1,"connectedNodes":1,"storageNodes":1,"storageNodesUp":null,"storageNodesOk":1,"partitions":1,"partitionsQuorum":1,"partitionsAllOk":1})"
        << false;
  }
  void decodingFailsOrPasses() {
    QFETCH(QString, kind);
    QFETCH(QString, json);
    QFETCH(bool, fails);
    // Keeps the bytes alive for the calls below, which are given only a pointer into them.
    const QByteArray text = json.toUtf8();
    // Stays empty when no line below matches the kind, which reads as a successful decode. A new
    // kind in the table therefore needs its own line here.
    std::optional<QString> error;
    if (kind == QLatin1String("info")) error = failure<GBucketInfo>(text.constData());
    if (kind == QLatin1String("buckets")) error = failure<QList<GBucketSummary>>(text.constData());
    if (kind == QLatin1String("status")) error = failure<GStatus>(text.constData());
    if (kind == QLatin1String("key")) error = failure<GKeyInfo>(text.constData());
    if (kind == QLatin1String("health")) error = failure<std::optional<GHealth>>(text.constData());
    QCOMPARE(error.has_value(), fails);
  }

  // Whichever member carried the count, the caller finds it in storageNodesUp.
  void bothHealthFormsGiveTheNodesUp() {
    const auto v21 = codec::decode<GHealth>(Json::parse(kHealthV21));
    const auto v20 = codec::decode<GHealth>(Json::parse(kHealthV20));
    QCOMPARE(v21.storageNodesUp, 2);
    QCOMPARE(v20.storageNodesUp, 2);
    QCOMPARE(v20.status, QStringLiteral("degraded"));
    // A null answer is no health, and no error.
    QVERIFY(!codec::decode<std::optional<GHealth>>(Json(nullptr)).has_value());
    // Anything at all decodes as the ignored answer.
    for (const char* any : {"null", "[1]", "3", R"({"a":1})"})
      (void)codec::decode<AnyDecodable>(Json::parse(any));
  }

  void quotasAndWebsiteDecode() {
    const auto info = codec::decode<GBucketInfo>(Json::parse(
        R"({"id":"b","globalAliases":["site"],"websiteAccess":true,
            "websiteConfig":{"indexDocument":"home.html","errorDocument":null},
            "keys":[{"accessKeyId":"GK1","name":"","permissions":{"read":true,"write":false,"owner":false},
                     "bucketLocalAliases":["site","static"]}],
            "objects":3,"bytes":1234,"unfinishedUploads":2,"quotas":{"maxSize":1500000000}})"));
    // Of the two limits one is given and the other left out, which shows that each is optional by
    // itself.
    QCOMPARE(info.quotas.maxSize, std::optional<qint64>(1500000000));
    QVERIFY(!info.quotas.maxObjects);
    QCOMPARE(info.websiteConfig->indexDocument,
             std::optional<QString>(QStringLiteral("home.html")));
    QVERIFY(!info.websiteConfig->errorDocument);
    // The key's name is empty, so its access key id stands in for it.
    QCOMPARE(info.keys[0].shownName(), QStringLiteral("GK1"));
    QCOMPARE(GarageBucketsModel::localNamesText(info.keys[0]), QStringLiteral("as site, static"));
    // Permissions are written with all three flags.
    QCOMPARE(codec::encode(GPerms{false, false, true}).dump(),
             std::string(R"({"read":false,"write":false,"owner":true})"));
  }

  // Each text is paired with a plainer spelling of the same moment, in UTC with three decimals, to
  // compare against.
  void garageTimes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sameAs");  // empty: no time at all
    QTest::newRow("nine digits cut to three") << "2025-03-04T05:06:07.123456789Z"
                                              << "2025-03-04T05:06:07.123Z";
    QTest::newRow("six digits cut to three") << "2025-03-04T05:06:07.123456Z"
                                             << "2025-03-04T05:06:07.123Z";
    QTest::newRow("no fraction") << "2025-03-04T05:06:07Z"
                                 << "2025-03-04T05:06:07.000Z";
    // The fraction .1 means 100 ms, not 1 ms, and 05:06:07 at one hour ahead is 04:06:07 in UTC.
    QTest::newRow("one digit and an offset") << "2025-03-04T05:06:07.1+01:00"
                                             << "2025-03-04T04:06:07.100Z";
    // Without a zone the moment is unknown, so there is no date; neither UTC nor local time is
    // assumed.
    QTest::newRow("no zone") << "2025-03-04T05:06:07.123456"
                             << "";
    QTest::newRow("not a time") << "yesterday"
                                << "";
  }
  void garageTimes() {
    QFETCH(QString, text);
    QFETCH(QString, sameAs);
    const auto date = GarageTime::date(text);
    if (sameAs.isEmpty()) {
      QVERIFY(!date);
      QVERIFY(!GarageTime::text(text));
      return;
    }
    QVERIFY(date);
    QCOMPARE(*date, *GarageTime::date(sameAs));
    // Looks only for the year: the rest depends on how times are displayed, while no zone offset
    // moves a day in March out of 2025.
    QVERIFY(GarageTime::text(text)->contains(QStringLiteral("2025")));
    QVERIFY(!GarageTime::date(std::nullopt));
  }

  void namesAndOrders() {
    // Without global or local aliases a bucket is shown by the first 12 characters of its id.
    GBucketSummary noNames{QStringLiteral("0123456789abcdef"), {}, {}, {}};
    QCOMPARE(noNames.displayName(), QStringLiteral("0123456789ab"));
    GBucketSummary local{
        QStringLiteral("x"), {}, {}, {{QStringLiteral("GK1"), QStringLiteral("mine")}}};
    QCOMPARE(local.displayName(), QStringLiteral("mine"));
    // A node with no hostname goes by the first 16 characters of its id.
    GNode node{QStringLiteral("0123456789abcdef0123"), {}, {}, {}, true, {}, {}, {}};
    QCOMPARE(node.name(), QStringLiteral("0123456789abcdef"));
    // A hostname that is present but empty is used as it stands; only an absent one falls back to
    // the id.
    node.hostname = QString();
    QCOMPARE(node.name(), QString());

    auto bucket = [](const char* id, const char* name) {
      return GBucketSummary{QString::fromLatin1(id), {}, {QString::fromLatin1(name)}, {}};
    };
    QStringList order;
    for (const auto& b :
         sortedBuckets({bucket("1", "b10"), bucket("2", "B2"), bucket("3", "a"), bucket("4", "a")}))
      order << b.displayName() + b.id;
    // Case is ignored (a before B2) and digits compare as numbers (B2 before b10). The two buckets
    // named a come out with id 3 before 4.
    QCOMPARE(order, (QStringList{"a3", "a4", "B22", "b101"}));

    auto key = [](const char* id, const char* name) {
      return GKeySummary{QString::fromLatin1(id), QString::fromLatin1(name), {}, {}, {}};
    };
    QStringList keys;
    for (const auto& k :
         sortedKeys({key("1", "key10"), key("2", "Key2"), key("3", "alpha"), key("4", "")}))
      keys << k.id;
    // The unnamed key comes first, then alpha, Key2 and key10, by the same rules for case and
    // digits.
    QCOMPARE(keys, (QStringList{"4", "3", "2", "1"}));
  }

  void overviewTexts() {
    QCOMPARE(GarageOverviewModel::statusTitle(QStringLiteral("healthy")),
             QStringLiteral("Healthy"));
    // Each word gets a capital and the rest goes to lower case, whatever the server sent.
    QCOMPARE(GarageOverviewModel::statusTitle(QStringLiteral("PARTIALLY degraded")),
             QStringLiteral("Partially Degraded"));
    // The check is exact, unlike the title: "Healthy" with a capital doesn't count as healthy.
    QVERIFY(!GarageOverviewModel::healthy(QStringLiteral("Healthy")));
    QCOMPARE(GarageOverviewModel::figure(2, 3), QStringLiteral("2 of 3"));

    GNode node{QStringLiteral("n"), {}, QStringLiteral("10.0.0.1:3901"), {}, true, {}, {}, {}};
    // With no version known the address stands alone, without the separating dot.
    QCOMPARE(GarageOverviewModel::addressText(node), QStringLiteral("10.0.0.1:3901"));
    node.garageVersion = QStringLiteral("v2.0.0");
    QCOMPARE(GarageOverviewModel::addressText(node), QStringLiteral("10.0.0.1:3901 · v2.0.0"));

    node.dataPartition = GPartition{600000000000, 1000000000000};
    node.role = GNodeRole{QStringLiteral("dc1"), 500000000000, {}};
    auto disk = GarageOverviewModel::disk(node);
    QCOMPARE(disk.kind, GarageOverviewModel::Disk::Bar);
    // The bar shows the used part: 600 of 1000 GB are free, so 1 - 0.6 = 0.4.
    QCOMPARE(disk.fraction, 0.4);
    QCOMPARE(disk.text, QStringLiteral("%1 free of %2 on the data disk · capacity %3")
                            .arg(Fmt::bytes(600000000000), Fmt::bytes(1000000000000),
                                 Fmt::bytes(500000000000)));
    // Fixes the decimal units (600000000000 / 10^9). The comparison above builds its expected text
    // with Fmt::bytes itself and wouldn't notice a change there.
    QCOMPARE(Fmt::bytes(600000000000), QStringLiteral("600.0 GB"));
    // A total of 0 gives no fraction to draw, so there is no bar even though the node has a role.
    node.dataPartition = GPartition{0, 0};
    QCOMPARE(GarageOverviewModel::disk(node).kind, GarageOverviewModel::Disk::Nothing);
    // The partition is still 0 of 0, yet the answer is now NoRole: a missing role takes precedence
    // over missing disk figures.
    node.role.reset();
    QCOMPARE(GarageOverviewModel::disk(node).kind, GarageOverviewModel::Disk::NoRole);
  }

  // "%g" in the C locale whatever the user's locale, and the size quota shown.
  void sizeTexts() {
    // German writes a decimal comma, so a text made with the default locale would read "1,5" and
    // fail below.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(GarageBucketsModel::sizeText(1500000000), QStringLiteral("1.5"));
    // Sizes are shown in units of 10^9 bytes with six significant digits: 1.23456789 becomes
    // 1.23457. The text alone can't give back the exact byte count.
    QCOMPARE(GarageBucketsModel::sizeText(1234567890), QStringLiteral("1.23457"));
    // 10^15 bytes are 1000000 units, seven digits, so "%g" changes to the exponent form.
    QCOMPARE(GarageBucketsModel::sizeText(1000000000000000), QStringLiteral("1e+06"));
    QCOMPARE(GarageBucketsModel::sizeText(std::nullopt), QString());
    // The default locale belongs to the whole process, so German must not stay set for what runs
    // after this.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(GarageRecordsTest)
#include "GarageRecordsTest.moc"
