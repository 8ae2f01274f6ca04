// A "list" reply read without a document tree gives the very listing the general codec gives,
// and a line the codec would read otherwise (or not at all) is never decided by that reader: it
// answers Other, and the engine client reads the line the general way, failing or succeeding as
// before. Through the client, a long listing's line arrives whole, and a long bad one fails with
// the codec's own description.
#include <QTest>

#include "Client/Engine.h"
#include "Client/ListDecoder.h"
#include "Records/Location.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// A listing reply for request `id` with `count` entries: a folder, files with and without a
// type, a name with escapes and non-ASCII letters, a time with and without a fraction.
QByteArray listingLine(qint64 id, int count, const QByteArray& extra = {}) {
  QByteArray line = "{\"id\":" + QByteArray::number(id) +
                    ",\"result\":{\"connection\":\"local\",\"path\":\"/d\",\"entries\":[";
  for (int i = 0; i < count; ++i) {
    if (i) line += ',';
    const QByteArray n = QByteArray::number(i);
    switch (i % 4) {
      case 0:
        line += "{\"name\":\"dir " + n + "\",\"path\":\"/d/dir " + n +
                "\",\"isDir\":true,\"size\":-1,\"modTime\":\"2026-12-17T10:03:34.268159837Z\"}";
        break;
      case 1:
        line += "{\"name\":\"f" + n + ".txt\",\"path\":\"/d/f" + n + ".txt\",\"isDir\":false," +
                "\"size\":" + n + ",\"modTime\":\"2026-12-17T10:03:34+01:00\"," +
                "\"mimeType\":\"text/plain; charset=utf-8\"}";
        break;
      case 2:
        line += "{\"name\":\"\\u00e9t\\u00e9 \\\"" + n +
                "\\\" \xe2\x9c\x93\",\"path\":\"/d/\\u00e9t\\u00e9\",\"isDir\":false," +
                "\"isBucket\":null,\"size\":9007199254740993,\"mimeType\":null}";
        break;
      default:
        line += QByteArray(
                    "{\"mimeType\":\"image/jpeg\",\"size\":0,\"isBucket\":true,\"isDir\":true,") +
                "\"path\":\"b" + n + "\",\"name\":\"b" + n + "\",\"tier\":{\"x\":[1,2.5,null]}}";
        break;
    }
  }
  line +=
      "],\"features\":{\"publicLink\":false,\"serverSideCopy\":true,\"serverSideMove\":true,"
      "\"bucketBased\":false,\"s3\":false,\"about\":true}}" +
      extra + "}";
  return line;
}

// What the general codec makes of a reply line for request `id`: the listing, none for a null
// result, or why it fails (the line isn't JSON, isn't this reply, or doesn't decode).
struct General {
  bool fails = false;
  std::optional<Listing> listing;
};
General general(const QByteArray& line, qint64 id) {
  General g;
  try {
    const Json j = Json::parse(line.begin(), line.end());
    if (!j.is_object() || !j.contains("id") || j["id"] != id || !j.contains("result") ||
        (j.contains("error") && !j["error"].is_null()) ||
        (j.contains("event") && !j["event"].is_null()))
      g.fails = true;
    else
      g.listing = codec::decode<std::optional<Listing>>(j["result"], QStringLiteral("result"));
  } catch (const std::exception&) {
    g.fails = true;
  }
  return g;
}

}  // namespace

class ListDecoderTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  // Plain replies are read to the codec's listing; the rest go the general way, whatever the
  // codec makes of them.
  void decodesWhatTheCodecDecodes_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("outcome");
    const int decoded = int(ListDecoder::Outcome::Decoded),
              other = int(ListDecoder::Outcome::Other);
    QTest::newRow("plain") << listingLine(7, 9) << decoded;
    QTest::newRow("empty folder") << listingLine(7, 0) << decoded;
    QTest::newRow("unknown members, null error and event")
        << listingLine(7, 3, ",\"error\":null,\"event\":null,\"more\":{\"a\":[true]}") << decoded;
    QTest::newRow("trailing carriage return") << listingLine(7, 3) + "\r" << decoded;
    QTest::newRow("null result") << QByteArray("{\"id\":7,\"result\":null}")
                                 << int(ListDecoder::Outcome::Null);
    QTest::newRow("another request") << listingLine(8, 3) << other;
    QTest::newRow("an error") << QByteArray("{\"id\":7,\"error\":{\"message\":\"no\"}}") << other;
    QTest::newRow("an event") << listingLine(7, 2, ",\"event\":\"x\"") << other;
    QTest::newRow("no result") << QByteArray("{\"id\":7}") << other;
    QTest::newRow("a size the codec reads as whole")
        << listingLine(7, 2).replace("\"size\":1,", "\"size\":1.0,") << other;
    QTest::newRow("a size that isn't whole")
        << listingLine(7, 2).replace("\"size\":1,", "\"size\":1.5,") << other;
    QTest::newRow("a size out of range")
        << listingLine(7, 2).replace("\"size\":1,", "\"size\":99999999999999999999,") << other;
    QTest::newRow("a bad date") << listingLine(7, 2).replace("10:03:34+01:00", "25:03:34+01:00")
                                << other;
    QTest::newRow("a missing name")
        << listingLine(7, 2).replace("\"name\":\"f1.txt\",", "") << other;
    QTest::newRow("a null path") << listingLine(7, 2).replace("\"path\":\"/d/f1.txt\"",
                                                              "\"path\":null")
                                 << other;
    QTest::newRow("a repeated key")
        << listingLine(7, 2).replace("\"size\":1,", "\"size\":1,\"size\":2,") << other;
    QTest::newRow("a missing feature") << listingLine(7, 2).replace("\"s3\":false,", "") << other;
    QTest::newRow("bad JSON in an unknown member") << listingLine(7, 2, ",\"more\":[1,]") << other;
    QTest::newRow("text after the reply") << listingLine(7, 2) + "x" << other;
    QTest::newRow("two replies on a line") << listingLine(7, 2) + listingLine(7, 2) << other;
    QTest::newRow("a lone surrogate")
        << listingLine(7, 2).replace("\"name\":\"f1.txt\"", "\"name\":\"\\ud800\"") << other;
    QTest::newRow("not UTF-8") << listingLine(7, 2).replace("f1.txt\",", "f1\xff.txt\",") << other;
    QTest::newRow("a list, not a reply") << QByteArray("[1,2]") << other;
  }
  void decodesWhatTheCodecDecodes() {
    QFETCH(QByteArray, line);
    QFETCH(int, outcome);
    Listing listing;
    const auto got = ListDecoder::decodeReplyCopy(line, 7, listing);
    QCOMPARE(int(got), outcome);
    const General g = general(line, 7);
    if (got == ListDecoder::Outcome::Decoded) {
      QVERIFY(!g.fails && g.listing.has_value());
      QCOMPARE(listing.entries, g.listing->entries);
      QCOMPARE(listing.connection, g.listing->connection);
      QCOMPARE(listing.path, g.listing->path);
      QCOMPARE(listing.features, g.listing->features);
    }
    if (got == ListDecoder::Outcome::Null) QVERIFY(!g.fails && !g.listing.has_value());
  }

  // Every cut of a reply (a line the engine didn't finish) goes the general way.
  void truncatedRepliesGoTheGeneralWay() {
    const QByteArray line = listingLine(7, 5);
    for (qsizetype cut = 0; cut < line.size(); ++cut) {
      Listing listing;
      QCOMPARE(int(ListDecoder::decodeReplyCopy(line.left(cut), 7, listing)),
               int(ListDecoder::Outcome::Other));
    }
  }

  // Entries of one type share one text of it.
  void typesAreShared() {
    Listing listing;
    QCOMPARE(int(ListDecoder::decodeReplyCopy(listingLine(7, 12), 7, listing)),
             int(ListDecoder::Outcome::Decoded));
    QCOMPARE(listing.entries.size(), 12);
    QVERIFY(listing.entries[1].mimeType->isSharedWith(*listing.entries[5].mimeType));
    QVERIFY(listing.entries[3].mimeType->isSharedWith(*listing.entries[7].mimeType));
  }

  // Through the engine client: a long listing (read on a worker) arrives as the codec reads it;
  // a long one the codec refuses fails with the codec's description; a null one is none.
  void longListingsThroughTheClient() {
    const int count = 3000;  // well past the client's worker line
    const QByteArray good = listingLine(0, count).replace("\"id\":0", "\"id\":{id}");
    QVERIFY(good.size() > Engine::kWorkerLine);
    const QByteArray bad = QByteArray(good).replace("\"size\":1,", "\"size\":1.5,");
    Json steps = Json::array();
    for (const QByteArray& raw : {good, bad, QByteArray("{\"id\":{id},\"result\":null}")}) {
      Json step = Json::object();
      step["raw"] = raw.toStdString() + "\n";  // written as it stands
      steps.push_back(step);
    }
    Json methods = Json::object();
    methods["list"] = steps;
    Json scenario = Json::object();
    scenario["methods"] = methods;
    FakeEngine fake(scenario);
    Engine engine;
    Capture<Listing> first, second;
    Capture<std::optional<Listing>> third;
    engine.call<Listing>(QStringLiteral("list"), Location{}, this, first.sink());
    engine.call<Listing>(QStringLiteral("list"), Location{}, this, second.sink());
    engine.call<std::optional<Listing>>(QStringLiteral("list"), Location{}, this, third.sink());
    QVERIFY(first.wait() && second.wait() && third.wait());
    QVERIFY2(first.reply().ok(),
             qPrintable(first.reply().ok() ? QString() : first.reply().error().description()));
    const General expected = general(QByteArray(good).replace("{id}", "1"), 1);
    QCOMPARE(first.reply().value().entries, expected.listing->entries);
    QVERIFY(!second.reply().ok());
    QCOMPARE(second.reply().error().description(),
             QStringLiteral("result.entries[1].size is not a whole number in range"));
    QVERIFY(third.reply().ok());
    QVERIFY(!third.reply().value().has_value());
  }
};

QTEST_GUILESS_MAIN(ListDecoderTest)
#include "ListDecoderTest.moc"
