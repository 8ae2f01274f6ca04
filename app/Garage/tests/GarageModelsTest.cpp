// The Garage panes' models against the scripted engine: the "garage.call" params each action sends
// (a table), the overview's order (no status after a failed health), a selection that survives
// reloads, the form that sends nothing while a newly selected bucket loads, replies for a bucket
// or key no longer selected dropped, and replies after the pane went touching nothing.
#include <QSignalSpy>
#include <limits>
#include <QTest>

#include "Client/Engine.h"
#include "Garage/GarageBucketsModel.h"
#include "Garage/GarageKeysModel.h"
#include "Garage/GarageOverviewModel.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::garage;
using namespace vfsapp::test;

namespace {

constexpr int kWait = 60000;

Json answer(const Json& result) { return {{"result", result}}; }
Json failure(const char* text) { return {{"error", text}}; }
Json later(const Json& result, int ms) { return {{"result", result}, {"delayMs", ms}}; }

Json bucketList() {
  return Json::array(
      {{{"id", "b-photos"}, {"globalAliases", {"photos"}}, {"localAliases", Json::array()}},
       {{"id", "b-archive"}, {"globalAliases", {"archive"}}, {"localAliases", Json::array()}}});
}
Json keyList() {
  return Json::array({{{"id", "GK1"}, {"name", "web"}}, {{"id", "GK2"}, {"name", "backup"}}});
}
Json bucketInfo(const char* id, const Json& maxSize = nullptr) {
  return {
      {"id", id},
      {"globalAliases", {"photos"}},
      {"websiteAccess", false},
      {"keys", Json::array({{{"accessKeyId", "GK1"},
                             {"name", "web"},
                             {"permissions", {{"read", true}, {"write", false}, {"owner", false}}},
                             {"bucketLocalAliases", Json::array()}}})},
      {"objects", 0},
      {"bytes", 0},
      {"quotas", {{"maxSize", maxSize}, {"maxObjects", nullptr}}}};
}
Json keyInfo(const char* id, const char* name, const char* secret = nullptr) {
  Json k = {{"accessKeyId", id},
            {"name", name},
            {"permissions", {{"createBucket", false}}},
            {"buckets", Json::array()}};
  if (secret) k["secretAccessKey"] = secret;
  return k;
}

// The params of every "garage.call" the fake read.
QList<Json> calls(const FakeEngine& fake) {
  QList<Json> out;
  for (const Json& r : fake.requests(QStringLiteral("garage.call"))) out.append(r["params"]);
  return out;
}
bool callsReach(const FakeEngine& fake, int n) {
  return QTest::qWaitFor([&] { return calls(fake).size() >= n; }, kWait);
}
Json params(const char* endpoint, const Json& query, const Json& body = Json()) {
  Json p = {{"connection", "g1"}, {"endpoint", endpoint}, {"query", query}};
  if (!body.is_null()) p["body"] = body;
  return p;
}
const Json kNoQuery = Json::object();

bool same(const Json& a, const Json& b) {
  if (a == b) return true;
  qWarning("got %s\nwant %s", a.dump().c_str(), b.dump().c_str());
  return false;
}
bool same(const QList<Json>& a, const QList<Json>& b) {
  return same(Json(std::vector<Json>(a.begin(), a.end())),
              Json(std::vector<Json>(b.begin(), b.end())));
}

}  // namespace

class GarageModelsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  // A failed health shows its message and asks nothing more; a null health still asks the status.
  void overviewOrder() {
    {
      FakeEngine fake({{"methods", {{"garage.call", {failure("garage: HTTP 500")}}}}});
      Engine engine;
      GarageOverviewModel model(GarageAPI(engine, QStringLiteral("g1")));
      model.load();
      QVERIFY(QTest::qWaitFor([&] { return !model.loading(); }, kWait));
      QCOMPARE(model.error(), std::optional<QString>(QStringLiteral("garage: HTTP 500")));
      QVERIFY(!model.health() && !model.status());
      // A later request on the same engine is answered after anything the overview sent.
      Capture<QList<GKeySummary>> probe;
      GarageAPI(engine, QStringLiteral("g1"))
          .request<QList<GKeySummary>>(QStringLiteral("ListKeys"), {}, std::nullopt, nullptr,
                                       probe.sink());
      QVERIFY(probe.wait());
      QVERIFY(same(calls(fake), (QList<Json>{params("GetClusterHealth", kNoQuery),
                                             params("ListKeys", kNoQuery)})));
    }
    {
      const Json status = {{"layoutVersion", 4}, {"nodes", Json::array()}};
      FakeEngine fake({{"methods", {{"garage.call", {answer(nullptr), answer(status)}}}}});
      Engine engine;
      GarageOverviewModel model(GarageAPI(engine, QStringLiteral("g1")));
      model.load();
      QVERIFY(QTest::qWaitFor([&] { return !model.loading(); }, kWait));
      QVERIFY(!model.health() && !model.error());
      QCOMPARE(model.status()->layoutVersion, 4);
      QCOMPARE(calls(fake).size(), 2);
    }
  }

  // What each action of the buckets pane sends; an unreadable quota sends nothing.
  void bucketParams() {
    FakeEngine fake({{"methods",
                      {{"garage.call",
                        {answer(bucketList()), answer(keyList()),
                         answer(bucketInfo("b-archive", 1234567890))}}}}});
    Engine engine;
    GarageBucketsModel model(GarageAPI(engine, QStringLiteral("g1")));
    model.load();
    QVERIFY(QTest::qWaitFor([&] { return model.formEnabled(); }, kWait));
    QCOMPARE(model.selection(),
             std::optional<QString>(QStringLiteral("b-archive")));  // first by name
    QCOMPARE(model.maxSizeGB(), QStringLiteral("1.23457"));
    QVERIFY(same(calls(fake),
                 (QList<Json>{params("ListBuckets", kNoQuery), params("ListKeys", kNoQuery),
                              params("GetBucketInfo", {{"id", "b-archive"}})})));
    int n = 3;
    // Each action, then the information read again; an update of quotas or website reads the
    // bucket before it too (it writes only what is still as loaded).
    auto sent = [&](const std::function<void()>& action, const Json& expected) {
      action();
      const bool reads = expected["endpoint"] == "UpdateBucket";
      const int at = reads ? n + 1 : n;
      if (!callsReach(fake, at + 2)) return false;
      const QList<Json> all = calls(fake);
      const bool same = all[at] == expected && all[at + 1]["endpoint"] == "GetBucketInfo" &&
                        (!reads || all[n] == params("GetBucketInfo", {{"id", "b-archive"}}));
      if (!same) qWarning("%s", all[at].dump().c_str());
      n = at + 2;
      return same;
    };
    // The size as read goes back exactly, not as its six-digit text.
    QVERIFY(sent([&] { model.saveQuotas(); },
                 params("UpdateBucket", {{"id", "b-archive"}},
                        {{"quotas", {{"maxSize", 1234567890}, {"maxObjects", nullptr}}}})));
    QVERIFY(sent([&] { model.togglePerm(QStringLiteral("GK1"), 2, true); },
                 params("AllowBucketKey", kNoQuery,
                        {{"bucketId", "b-archive"},
                         {"accessKeyId", "GK1"},
                         {"permissions", {{"read", false}, {"write", false}, {"owner", true}}}})));
    QVERIFY(sent(
        [&] {
          model.setPerms(QStringLiteral("GK1"), GPerms{true, true, true}, false);
        },
        params("DenyBucketKey", kNoQuery,
               {{"bucketId", "b-archive"},
                {"accessKeyId", "GK1"},
                {"permissions", {{"read", true}, {"write", true}, {"owner", true}}}})));
    QVERIFY(sent(
        [&] {
          model.setMaxSizeGB(QStringLiteral(" 1.5 "));
          model.setMaxObjects(QString());
          model.saveQuotas();
        },
        params("UpdateBucket", {{"id", "b-archive"}},
               {{"quotas", {{"maxSize", 1500000000}, {"maxObjects", nullptr}}}})));
    QVERIFY(sent(
        [&] {
          model.setIndex(QString());
          model.setErrorDoc(QString());
          model.setWebsite(true);
        },
        params("UpdateBucket", {{"id", "b-archive"}},
               {{"websiteAccess", {{"enabled", true}, {"indexDocument", "index.html"}}}})));
    QVERIFY(sent([&] { model.cleanup(); },
                 params("CleanupIncompleteUploads", kNoQuery,
                        {{"bucketId", "b-archive"}, {"olderThanSecs", 86400}})));

    // Unreadable quota fields: a local error, and the next request is the one sent after them.
    const QList<std::pair<QString, QString>> unreadable{
        {QStringLiteral("1,5"), QString()},   {QStringLiteral("abc"), QString()},
        {QStringLiteral("inf"), QString()},   {QStringLiteral("1e300"), QString()},
        {QString(), QStringLiteral("1.5")},   {QString(), QStringLiteral("1e3")},
        {QString(), QStringLiteral("1,000")}, {QString(), QStringLiteral("99999999999999999999")}};
    for (const auto& [size, objects] : unreadable) {
      model.setMaxSizeGB(size);
      model.setMaxObjects(objects);
      model.saveQuotas();
      QVERIFY2(model.error().has_value(), qPrintable(size + objects));
    }
    QVERIFY(sent([&] { model.cleanup(); },
                 params("CleanupIncompleteUploads", kNoQuery,
                        {{"bucketId", "b-archive"}, {"olderThanSecs", 86400}})));
    model.setMaxSizeGB(QStringLiteral("2"));
    model.setMaxObjects(QStringLiteral("+100"));
    QVERIFY(sent([&] { model.saveQuotas(); },
                 params("UpdateBucket", {{"id", "b-archive"}},
                        {{"quotas", {{"maxSize", 2000000000}, {"maxObjects", 100}}}})));
  }

  // A typed size is read exactly from its decimal digits, times 10^9, rounded toward zero: every
  // two-decimal value 0.01–9.99 lands on its byte count (binary floating point missed 27 of them
  // by one byte), and the edges of a signed 64-bit count hold.
  void sizesReadExactly() {
    for (int cents = 1; cents <= 999; ++cents) {
      const QString typed =
          QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
      const GarageBucketsModel::SizeRead read = GarageBucketsModel::readSizeGB(typed);
      QVERIFY2(read.error.isEmpty(), qPrintable(typed));
      QVERIFY2(read.bytes == qint64(cents) * 10000000, qPrintable(typed));
    }
    const QList<std::pair<QString, std::optional<qint64>>> cases{
        {QStringLiteral("8.2"), 8200000000},
        {QStringLiteral(" 1.5 "), 1500000000},
        {QStringLiteral("+2"), 2000000000},
        {QStringLiteral("-1.5"), -1500000000},
        {QStringLiteral(".5"), 500000000},
        {QStringLiteral("5."), 5000000000},
        {QStringLiteral("007.25"), 7250000000},
        {QStringLiteral("1e3"), 1000000000000},
        {QStringLiteral("2.5E-3"), 2500000},
        {QStringLiteral("1.9e-9"), 1},          // 1.9 bytes, toward zero
        {QStringLiteral("0.0000000019"), 1},    // the same without an exponent
        {QStringLiteral("-0.0000000019"), -1},  // toward zero from below too
        {QStringLiteral("0.0000000009"), 0},
        {QStringLiteral("1e-400"), 0},
        {QStringLiteral("0e999999"), 0},
        {QStringLiteral("1234567.890123456789"), 1234567890123456},
        {QStringLiteral("9223372036.854775807"), std::numeric_limits<qint64>::max()},
        {QStringLiteral("-9223372036.854775808"), std::numeric_limits<qint64>::min()},
        {QStringLiteral("0x1.8p0"), 1500000000},  // hexadecimal floating point still reads
    };
    for (const auto& [typed, bytes] : cases) {
      const GarageBucketsModel::SizeRead read = GarageBucketsModel::readSizeGB(typed);
      QVERIFY2(read.error.isEmpty(), qPrintable(typed + QStringLiteral(": ") + read.error));
      QVERIFY2(read.bytes == bytes, qPrintable(typed + QStringLiteral(" read as ") +
                                               QString::number(read.bytes.value_or(-42))));
    }
    const QStringList refused{QStringLiteral("9223372036.854775808"),
                              QStringLiteral("-9223372036.854775809"),
                              QStringLiteral("1e300"),
                              QStringLiteral("1e999999999999"),
                              QStringLiteral("inf"),
                              QStringLiteral("nan"),
                              QStringLiteral("1,5"),
                              QStringLiteral("abc"),
                              QStringLiteral("."),
                              QStringLiteral("1e"),
                              QStringLiteral("1.2.3"),
                              QStringLiteral("--1")};
    for (const QString& typed : refused) {
      const GarageBucketsModel::SizeRead read = GarageBucketsModel::readSizeGB(typed);
      QVERIFY2(!read.error.isEmpty() && !read.bytes, qPrintable(typed));
    }
    QVERIFY(GarageBucketsModel::readSizeGB(QStringLiteral("  ")).error.isEmpty());
    QVERIFY(!GarageBucketsModel::readSizeGB(QStringLiteral("  ")).bytes);
  }

  // Quotas or website changed by another tool since the bucket was loaded: the save reads the
  // bucket again, says so and writes nothing; a failed read writes nothing either.
  void changedSinceLoadedIsRefused() {
    FakeEngine fake(
        {{"methods",
          {{"garage.call",
            {answer(bucketList()), answer(keyList()), answer(bucketInfo("b-archive", 1000000000)),
             answer(bucketInfo("b-archive", 2000000000)), failure("connection reset"),
             answer(bucketInfo("b-archive", 1000000000))}}}}});
    Engine engine;
    GarageBucketsModel model(GarageAPI(engine, QStringLiteral("g1")));
    model.load();
    QVERIFY(QTest::qWaitFor([&] { return model.formEnabled(); }, kWait));
    model.setMaxSizeGB(QStringLiteral("5"));
    model.saveQuotas();
    QVERIFY(QTest::qWaitFor([&] { return model.error().has_value(); }, kWait));
    QCOMPARE(*model.error(), QStringLiteral("The bucket's quotas changed since you opened it. "
                                            "Reload to see the new settings."));
    model.setWebsite(true);
    QVERIFY(QTest::qWaitFor([&] { return calls(fake).size() >= 5; }, kWait));
    QVERIFY(QTest::qWaitFor(
        [&] {
          return model.error() ==
                 QStringLiteral(
                     "Couldn't read the bucket's website settings; nothing was written.");
        },
        kWait));
    // Unchanged now: the write goes out, then the bucket is loaded again.
    model.saveQuotas();
    QVERIFY(callsReach(fake, 8));
    const QList<Json> all = calls(fake);
    for (int i = 3; i < 6; ++i) QVERIFY(all[i]["endpoint"] == Json("GetBucketInfo"));
    QVERIFY(same(all[6], params("UpdateBucket", {{"id", "b-archive"}},
                                {{"quotas", {{"maxSize", 5000000000}, {"maxObjects", nullptr}}}})));
    QVERIFY(all[7]["endpoint"] == Json("GetBucketInfo"));
  }

  // A newly selected bucket's form sends nothing until its information came; the answer of a
  // bucket no longer selected is dropped; a selection survives reloads without a model reset.
  void selectionAndStaleReplies() {
    const Json reordered = Json::array(
        {{{"id", "b-new"}, {"globalAliases", {"aaa"}}, {"localAliases", Json::array()}},
         {{"id", "b-photos"}, {"globalAliases", {"photos"}}, {"localAliases", Json::array()}},
         {{"id", "b-archive"}, {"globalAliases", {"archive"}}, {"localAliases", Json::array()}}});
    FakeEngine fake(
        {{"methods",
          {{"garage.call",
            {answer(bucketList()), answer(keyList()), answer(bucketInfo("b-archive")),
             later(bucketInfo("b-photos"), 300), later(bucketInfo("b-archive", 5000000000), 600),
             answer(bucketInfo("b-photos")), answer(reordered), answer(keyList())}}}}});
    Engine engine;
    GarageBucketsModel model(GarageAPI(engine, QStringLiteral("g1")));
    QSignalSpy resets(model.list(), &QAbstractItemModel::modelReset);
    model.load();
    QVERIFY(QTest::qWaitFor([&] { return model.formEnabled(); }, kWait));
    model.setSelection(QStringLiteral("b-photos"));
    QVERIFY(!model.formEnabled());
    model.saveQuotas();  // nothing goes out for the bucket still shown
    model.setSelection(QStringLiteral("b-archive"));
    // b-photos answers first, while b-archive is selected: dropped.
    QVERIFY(QTest::qWaitFor([&] { return model.maxSizeGB() == QStringLiteral("5"); }, kWait));
    QVERIFY(model.formEnabled());
    QCOMPARE(model.info()->id, QStringLiteral("b-archive"));
    QVERIFY(same(calls(fake)[3], params("GetBucketInfo", {{"id", "b-photos"}})));
    QVERIFY(same(calls(fake)[4], params("GetBucketInfo", {{"id", "b-archive"}})));

    model.setSelection(QStringLiteral("b-photos"));
    model.load();  // the list grows and reorders; the selection stays
    QVERIFY(QTest::qWaitFor([&] { return model.buckets().size() == 3; }, kWait));
    QVERIFY(QTest::qWaitFor([&] { return calls(fake).size() >= 8; }, kWait));
    QCOMPARE(model.selection(), std::optional<QString>(QStringLiteral("b-photos")));
    QCOMPARE(model.list()->rowOf(QStringLiteral("b-photos")), std::optional<int>(2));
    QCOMPARE(resets.count(), 0);
  }

  // The keys pane's calls: reveal asks for the secret as the text "true"; a created key whose
  // answer has no secret is asked for it exactly once; the menu's rename trims, the detail's not.
  // The count under each list: one reads in the singular, any other count in the plural.
  void countTexts_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("buckets");
    QTest::addColumn<QString>("keys");
    QTest::newRow("none") << 0 << "0 buckets"
                          << "0 keys";
    QTest::newRow("one") << 1 << "1 bucket"
                         << "1 key";
    QTest::newRow("two") << 2 << "2 buckets"
                         << "2 keys";
  }
  void countTexts() {
    QFETCH(int, n);
    QFETCH(QString, buckets);
    QFETCH(QString, keys);
    Json bucketRows = Json::array(), keyRows = Json::array();
    for (int i = 0; i < n; ++i) {
      bucketRows.push_back(bucketList()[i]);
      keyRows.push_back(keyList()[i]);
    }
    Json bucketAnswers = Json::array({answer(bucketRows), answer(keyRows)});
    Json keyAnswers = Json::array({answer(keyRows)});
    if (n > 0) {
      // The first by name is selected and its information read.
      bucketAnswers.push_back(answer(bucketInfo(n == 1 ? "b-photos" : "b-archive")));
      keyAnswers.push_back(answer(n == 1 ? keyInfo("GK1", "web") : keyInfo("GK2", "backup")));
    }
    for (const bool bucketSide : {true, false}) {
      FakeEngine fake({{"methods", {{"garage.call", bucketSide ? bucketAnswers : keyAnswers}}}});
      Engine engine;
      GarageBucketsModel bucketModel(GarageAPI(engine, QStringLiteral("g1")));
      GarageKeysModel keyModel(GarageAPI(engine, QStringLiteral("g1")));
      GarageListDetailModel& model =
          bucketSide ? static_cast<GarageListDetailModel&>(bucketModel) : keyModel;
      bool loaded = false;
      model.load([&] { loaded = true; });
      QVERIFY(QTest::qWaitFor([&] { return loaded; }, kWait));
      QVERIFY2(!model.error(), qPrintable(model.error().value_or(QString())));
      QCOMPARE(model.count(), n);
      QCOMPARE(model.countText(), bucketSide ? buckets : keys);
    }
  }

  void keyParams() {
    FakeEngine fake({{"methods",
                      {{"garage.call",
                        {answer(keyList()), answer(keyInfo("GK2", "backup")),
                         answer(keyInfo("GK2", "backup", "s3cr3t")), answer(keyInfo("GK3", "new")),
                         answer(keyInfo("GK3", "new", "fresh")), answer(keyList()),
                         answer(keyInfo("GK3", "new"))}}}}});
    Engine engine;
    GarageKeysModel model(GarageAPI(engine, QStringLiteral("g1")));
    model.load();
    QVERIFY(QTest::qWaitFor([&] { return model.formEnabled(); }, kWait));
    QCOMPARE(model.selection(), std::optional<QString>(QStringLiteral("GK2")));  // backup < web
    model.reveal();
    QVERIFY(QTest::qWaitFor([&] { return model.secret().has_value(); }, kWait));
    QCOMPARE(*model.secret(), QStringLiteral("s3cr3t"));
    QVERIFY(!model.info()->secretAccessKey);
    model.create(QStringLiteral("  new\t"));
    QVERIFY(QTest::qWaitFor([&] { return model.selection() == QStringLiteral("GK3"); }, kWait));
    QCOMPARE(model.created()->secretAccessKey, std::optional<QString>(QStringLiteral("fresh")));
    QVERIFY(!model.secret());  // gone with the selection
    QVERIFY(QTest::qWaitFor([&] { return calls(fake).size() == 7; }, kWait));
    const QList<Json> all = calls(fake);
    QVERIFY(same(all[2], params("GetKeyInfo", {{"id", "GK2"}, {"showSecretKey", "true"}})));
    QVERIFY(same(all[3], params("CreateKey", kNoQuery, {{"name", "new"}})));
    QVERIFY(same(all[4], params("GetKeyInfo", {{"id", "GK3"}, {"showSecretKey", "true"}})));
    QVERIFY(same(all[5], params("ListKeys", kNoQuery)));
    model.clearCreated();
    QVERIFY(!model.created());

    QVERIFY(QTest::qWaitFor([&] { return model.formEnabled(); }, kWait));
    model.setRenameText(QStringLiteral("new"));
    QVERIFY(!model.canRename());
    model.setRenameText(QStringLiteral("new "));
    QVERIFY(model.canRename());
    model.doRename();
    QVERIFY(callsReach(fake, 8));
    QVERIFY(same(calls(fake)[7], params("UpdateKey", {{"id", "GK3"}}, {{"name", "new "}})));
    model.renameKey(QStringLiteral("GK1"), QStringLiteral(" web2 "));
    QVERIFY(callsReach(fake, 9));
    QVERIFY(QTest::qWaitFor(
        [&] {
          for (const Json& c : calls(fake))
            if (c == params("UpdateKey", {{"id", "GK1"}}, {{"name", "web2"}})) return true;
          return false;
        },
        kWait));
    QVERIFY(GarageKeysModel::isOwnKey(QStringLiteral("Vantrel FS")));
    QVERIFY(!GarageKeysModel::isOwnKey(QStringLiteral("vantrelfs")));
    QVERIFY(GarageKeysModel::ownKeyWarning().contains(
        QStringLiteral("in this computer's keyring: anyone who can use this computer's login")));
  }

  // A model that goes cancels its load, and the replies of its changes touch nothing.
  void replyAfterClosingIsHarmless() {
    FakeEngine fake(
        {{"methods",
          {{"garage.call", {later(bucketList(), 400), later(Json{{"id", "b-new"}}, 400)}}}}});
    Engine engine;
    auto* model = new GarageBucketsModel(GarageAPI(engine, QStringLiteral("g1")));
    model->load();
    model->create(QStringLiteral("fresh"));
    QVERIFY(callsReach(fake, 2));
    delete model;
    // The create reply still arrives (the change isn't tied to the pane) and finds no model.
    QVERIFY(QTest::qWaitFor(
        [&] { return !fake.requests(QStringLiteral("request.cancel")).isEmpty(); }, kWait));
    Capture<AnyDecodable> probe;
    GarageAPI(engine, QStringLiteral("g1"))
        .request<AnyDecodable>(QStringLiteral("ListKeys"), {}, std::nullopt, nullptr, probe.sink());
    QVERIFY(probe.wait());
    QVERIFY(probe.reply().ok());
  }
};

QTEST_GUILESS_MAIN(GarageModelsTest)
#include "GarageModelsTest.moc"
