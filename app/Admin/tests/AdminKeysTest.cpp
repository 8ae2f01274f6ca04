// The access keys pane, the new-key sheet and the R2 Public Access tab, headless: what each mode
// sends (the scripted engine counts the requests), the params of a key and of a new credential,
// the Create rules and the custom domains' status lines as tables.
#include <QTest>

#include "Admin/KeysModel.h"
#include "Admin/NewKeyModel.h"
#include "Admin/R2PublicModel.h"
#include "Helpers/Formats.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// Tests that need an engine script a fake one with canned replies, start a client, drive a model
// through its setters and actions, then check both what the model shows and the params the fake
// recorded. The fake is declared before the client and the client before the model, so they are
// destroyed in the opposite order. Replies arrive through the event loop, so results are polled
// for up to 30 seconds, while state that must change at once is checked right after the call. The
// status line and record tests call static functions and the codec directly, with no engine.
constexpr int kWait = 30000;

ConnectionItem connection() {
  ConnectionItem c;
  c.id = QStringLiteral("c1");
  c.name = QStringLiteral("Store");
  c.source = QStringLiteral("rclone");
  c.backend = QStringLiteral("s3");
  c.supported = true;
  return c;
}

// The keys value decides the mode of the pane: "iam" gives Iam, "r2" gives Tokens and an empty
// string gives Unmanaged. The provider is "r2" only for "r2"; the other values, the empty one
// included, get "aws".
StorageAdmin admin(const QString& keys, const QString& current = QString()) {
  StorageAdmin a;
  a.provider = keys == QLatin1String("r2") ? QStringLiteral("r2") : QStringLiteral("aws");
  a.keys = keys;
  if (keys.isEmpty())
    a.keysNote = QStringLiteral("This service's access keys are managed in its own console.");
  // An empty argument leaves currentKey unset instead of storing an empty ID.
  if (!current.isEmpty()) a.currentKey = current;
  return a;
}

// User and owner come in as optionals because the params rules treat an absent value differently
// from a present one. Name and status are fixed, as neither is part of the params under test.
AccessKey key(const QString& id, const std::optional<QString>& user,
              const std::optional<QString>& owner) {
  AccessKey k;
  k.id = id;
  k.name = QStringLiteral("n");
  k.status = QStringLiteral("active");
  k.user = user;
  k.owner = owner;
  return k;
}

// The record has no member for a last use, which is what makes the table's last column read
// "Never".
Json keyJson(const char* id, const char* status) {
  return {{"id", id}, {"name", "me"}, {"status", status}, {"created", "2026-03-01T10:00:00Z"}};
}

// Comparing the serialized text makes a surplus or missing member fail, and a changed member order
// too: the expected strings in keyRef aren't alphabetical, so Json keeps the order of insertion.
QString dumped(const Json& j) { return QString::fromStdString(j.dump()); }

QStringList params(const QList<Json>& requests, const char* member) {
  QStringList out;
  for (const Json& r : requests)
    out << QString::fromStdString(r["params"].value(member, std::string("<none>")));
  return out;
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. The class has no fields, so each test builds its own objects and none
// depends on what another left behind.
class AdminKeysTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test calls this once before the first test, so the environment is pinned before any engine
  // starts.
  void initTestCase() { pinEnvironment(); }

  // Two IAM users: the first is the connection's own, and exactly one "keys.list" goes out, for
  // it. Dates read as the file manager shows them; no last use reads "Never".
  void iamListsTheFirstUsersKeysOnce() {
    // Each method has a list of replies, used up one per request. A single entry is enough here
    // because each method is expected to be called once.
    FakeEngine fake(
        {{"methods",
          {{"keys.users", Json::array({{{"result", {"me", "adam"}}}})},
           {"keys.list", Json::array({{{"result", {keyJson("AKIAME", "inactive")}}}})}}}});
    StartedEngine client;
    // The current key is the ID that the scripted list returns, which is what brings up the badge
    // and the special delete message checked below.
    KeysModel m(client, connection(), admin(QStringLiteral("iam"), QStringLiteral("AKIAME")));
    QCOMPARE(m.mode(), KeysModel::Mode::Iam);
    m.start();
    // One row here means both round trips are done, since "keys.list" needs the first name from
    // "keys.users".
    QTRY_COMPARE_WITH_TIMEOUT(m.keys().size(), 1, kWait);
    QVERIFY(!m.loading());
    QCOMPARE(m.users(), QStringList({"me", "adam"}));
    QCOMPARE(m.userLabel(0), QStringLiteral("me (this connection's)"));
    QCOMPARE(m.userLabel(1), QStringLiteral("adam"));
    QCOMPARE(m.user(), QStringLiteral("me"));
    QCOMPARE(fake.requests(QStringLiteral("keys.users")).size(), 1);
    // Comparing with a one-element list checks the number of requests and their user together: a
    // second request for "adam" would make it two.
    QCOMPARE(params(fake.requests(QStringLiteral("keys.list")), "user"), QStringList{"me"});
    const QAbstractItemModel* table = m.table();
    QCOMPARE(table->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Access key ID"));
    QCOMPARE(table->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Status"));
    QCOMPARE(table->index(0, 0).data().toString(), QStringLiteral("AKIAME"));
    QCOMPARE(table->index(0, 0).data(KeysModel::BadgeRole).toString(),
             QStringLiteral("This connection"));
    // The connection's own key is listed as inactive, so this and the badge above show that the
    // two roles don't depend on each other.
    QCOMPARE(table->index(0, 0).data(KeysModel::ActiveRole).toBool(), false);
    QCOMPARE(table->index(0, 1).data().toString(), QStringLiteral("Inactive"));
    // Without this check the next comparison could pass with both sides formatting a missing date.
    QVERIFY(m.keys()[0].created);
    QCOMPARE(table->index(0, 2).data().toString(), Fmt::date(m.keys()[0].created));
    // The line above ties the cell to the shared formatter; this one pins the actual text, so a
    // change in the formatter shows up as well.
    QVERIFY(table->index(0, 2).data().toString().startsWith(QStringLiteral("Mar 1, 2026")));
    QCOMPARE(table->index(0, 3).data().toString(), QStringLiteral("Never"));
    // The label names the action, not the state: an inactive key offers "Activate".
    QCOMPARE(KeysModel::toggleLabel(m.keys()[0]), QStringLiteral("Activate"));
    QVERIFY(
        m.deleteMessage(m.keys()[0]).startsWith(QStringLiteral("This connection uses this key")));
  }

  // Token mode asks for no users and lists with an empty user; "keys.setActive" carries
  // `active`, "keys.delete" never does, and each success reloads. A date in another form fails
  // the whole list: the table empties and the decoding failure shows.
  void tokenModeAndWhatChangesSend() {
    // This token has no creation date and still has to decode. An absent date is accepted; one
    // that is present but malformed is not.
    Json token = {{"id", "t1"},
                  {"name", "backups"},
                  {"status", "active"},
                  {"scope", "Admin Read \u00b7 all buckets"},
                  {"owner", "user"}};
    Json badDate = {{"id", "t2"}, {"name", "x"}, {"status", "active"}, {"created", "yesterday"}};
    // The four list replies belong, in order, to start(), the reload after setActive(), the reload
    // after remove() and the explicit load() at the end. Another reload in between would use up
    // the bad reply too early.
    FakeEngine fake({{"methods",
                      {{"keys.list", Json::array({{{"result", {token}}},
                                                  {{"result", {token}}},
                                                  {{"result", {token}}},
                                                  {{"result", {token, badDate}}}})},
                       {"keys.setActive", Json::array({{{"result", {{"ok", true}}}}})},
                       {"keys.delete", Json::array({{{"result", {{"ok", true}}}}})}}}});
    StartedEngine client;
    KeysModel m(client, connection(), admin(QStringLiteral("r2")));
    QCOMPARE(m.mode(), KeysModel::Mode::Tokens);
    m.start();
    QTRY_COMPARE_WITH_TIMEOUT(m.keys().size(), 1, kWait);
    QCOMPARE(fake.requests(QStringLiteral("keys.users")).size(), 0);
    QCOMPARE(params(fake.requests(QStringLiteral("keys.list")), "user"), QStringList{""});
    QCOMPARE(m.table()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Token"));
    QCOMPARE(m.table()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Access"));
    // One cell holds two lines, the name and then the ID, split by a line break.
    QCOMPARE(m.table()->index(0, 0).data().toString(), QStringLiteral("backups\nt1"));
    QCOMPARE(m.table()->index(0, 1).data().toString(),
             QStringLiteral("Admin Read \u00b7 all buckets"));
    QCOMPARE(m.deleteLabel(), QStringLiteral("Revoke…"));
    QCOMPARE(m.copyLabel(), QStringLiteral("Copy Token ID"));
    QCOMPARE(m.deleteTitle(m.keys()[0]), QStringLiteral("Revoke token backups?"));
    QCOMPARE(m.deleteMessage(m.keys()[0]),
             QStringLiteral("Apps using it lose access at once. This can't be undone."));

    m.setActive(m.keys()[0], false);
    // A second list request can only come from the reload that follows the successful change, so
    // no separate wait for "keys.setActive" is needed.
    QTRY_COMPARE_WITH_TIMEOUT(fake.requests(QStringLiteral("keys.list")).size(), 2, kWait);
    // The second reload may still be in flight here, so reading the first key relies on the model
    // keeping its rows until the new list arrives.
    m.remove(m.keys()[0]);
    QTRY_COMPARE_WITH_TIMEOUT(fake.requests(QStringLiteral("keys.list")).size(), 3, kWait);
    const Json set = fake.requests(QStringLiteral("keys.setActive"))[0]["params"];
    // The owner is copied from the token, and `active` is written as false instead of being left
    // out.
    QCOMPARE(dumped(set), dumped({{"connection", "c1"},
                                  {"id", "t1"},
                                  {"user", ""},
                                  {"owner", "user"},
                                  {"active", false}}));
    const Json del = fake.requests(QStringLiteral("keys.delete"))[0]["params"];
    QCOMPARE(dumped(del),
             dumped({{"connection", "c1"}, {"id", "t1"}, {"user", ""}, {"owner", "user"}}));

    // Lets the reload after the delete finish first, so that the error awaited below comes from
    // the fourth reply.
    QTRY_VERIFY_WITH_TIMEOUT(!m.loading(), kWait);
    m.load();
    QTRY_VERIFY_WITH_TIMEOUT(m.error().has_value(), kWait);
    QVERIFY(m.keys().isEmpty());
    // The message has to quote the value that could not be read, so the user can see which one
    // broke the list.
    QVERIFY2(m.error()->contains(QStringLiteral("yesterday")), qPrintable(*m.error()));
    QVERIFY(!m.showsEmpty());  // the red text stands alone
  }

  // Keys not managed here and a bucket without a Cloudflare token send nothing: the one request
  // that then goes out is the token tab's read that follows them.
  void nothingIsSentWithoutKeysOrToken() {
    FakeEngine fake({{"methods",
                      {{"r2.public", Json::array({{{"result",
                                                    {{"managedDomain", "pub-1.r2.dev"},
                                                     {"managedEnabled", false},
                                                     {"custom", Json::array()}}}}})}}}});
    StartedEngine client;
    KeysModel keys(client, connection(), admin(QString()));
    QCOMPARE(keys.mode(), KeysModel::Mode::Unmanaged);
    // Nothing can be awaited for a request that must not happen. The counts are therefore checked
    // at the end, after the reply to the later "r2.public" has come back.
    keys.start();
    // The last argument says whether there is a Cloudflare token. Without one load() sends nothing
    // and the page stays on "token".
    R2PublicModel without(client, QStringLiteral("c1"), QStringLiteral("site"), false);
    without.load();
    QCOMPARE(without.page(), QStringLiteral("token"));
    R2PublicModel with(client, QStringLiteral("c1"), QStringLiteral("site"), true);
    // The page reads "loading" from construction on, before load() is called.
    QCOMPARE(with.page(), QStringLiteral("loading"));
    with.load();
    QTRY_COMPARE_WITH_TIMEOUT(with.page(), QStringLiteral("form"), kWait);
    // The reply names a managed domain, but its switch is off, so no address is shown.
    QVERIFY(!with.showsAddress());
    // Both models use the same connection and bucket, so a count of one proves that the model
    // without a token stayed silent.
    QCOMPARE(fake.requests(QStringLiteral("r2.public")).size(), 1);
    for (const char* method : {"keys.users", "keys.list"})
      QCOMPARE(fake.requests(QString::fromLatin1(method)).size(), 0);
    QCOMPARE(dumped(fake.requests(QStringLiteral("r2.public"))[0]["params"]),
             dumped({{"connection", "c1"}, {"bucket", "site"}}));
  }

  // While a create is in flight "Create" is off; a failed create keeps the input and shows the
  // engine's text, and a later success closes the sheet before handing over the credential.
  void createInFlightAndItsOutcome() {
    // The first reply is an error held back for 200 ms and the second a success, which scripts a
    // failed attempt and its retry.
    FakeEngine fake(
        {{"methods",
          {{"keys.create", Json::array({{{"error", "a token needs a name"}, {"delayMs", 200}},
                                        {{"result",
                                          {{"id", "t9"},
                                           {"name", "b"},
                                           {"secret", "s3cr3t"},
                                           {"status", "active"},
                                           {"owner", "account"}}}}})}}}});
    StartedEngine client;
    NewKeyModel m(client, QStringLiteral("c1"), true, QString());
    m.setName(QStringLiteral("b"));
    QVERIFY(m.canCreate());
    // The signal and the callback write to the same list, so their relative order can be checked
    // and not just that both happened.
    QStringList order;
    connect(&m, &NewKeyModel::finished, this, [&] { order << QStringLiteral("closed"); });
    auto made = [&](const NewKey& k) { order << QStringLiteral("made ") + k.id + u' ' + k.secret; };
    m.create(made);
    QVERIFY(m.working());
    // The name is unchanged since canCreate() was true above, so only the request in flight can
    // have turned it off.
    QVERIFY(!m.canCreate());
    QTRY_VERIFY_WITH_TIMEOUT(!m.working(), kWait);
    QCOMPARE(m.error().value_or(QString()), QStringLiteral("a token needs a name"));
    QCOMPARE(m.name(), QStringLiteral("b"));
    // A failure neither closes the sheet nor calls the callback.
    QVERIFY(order.isEmpty());
    // The retry sets no name again, so it also depends on the input having survived the failure.
    m.create(made);
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 2, kWait);
    QCOMPARE(order, QStringList({"closed", "made t9 s3cr3t"}));
  }

  // The params of a key: its own user, else the pane's; its owner, else ""; `active` only for
  // "keys.setActive".
  void keyRef_data() {
    // In the user and owner columns "-" stands for an absent value.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("keyUser");
    QTest::addColumn<QString>("keyOwner");
    QTest::addColumn<int>("active");  // -1: none
    QTest::addColumn<QString>("json");
    // The key's own user "adam" wins over the pane's "me".
    QTest::newRow("iam key with its user, off")
        << "iam"
        << "adam"
        << "-" << 0 << R"({"connection":"c1","id":"K","user":"adam","owner":"","active":false})";
    QTest::newRow("iam key without user takes the pane's, delete")
        << "iam"
        << "-"
        << "-" << -1 << R"({"connection":"c1","id":"K","user":"me","owner":""})";
    // A token has no user and the pane of tokens has none either, so the member falls back to the
    // empty string.
    QTest::newRow("token of the user, on")
        << "r2"
        << "-"
        << "user" << 1 << R"({"connection":"c1","id":"K","user":"","owner":"user","active":true})";
    QTest::newRow("token without owner, revoke")
        << "r2"
        << "-"
        << "-" << -1 << R"({"connection":"c1","id":"K","user":"","owner":""})";
  }
  void keyRef() {
    QFETCH(QString, mode);
    QFETCH(QString, keyUser);
    QFETCH(QString, keyOwner);
    QFETCH(int, active);
    QFETCH(QString, json);
    FakeEngine fake({{"methods", Json::object()}});
    StartedEngine client;
    KeysModel m(client, connection(), admin(mode));
    // Only the IAM rows give the pane a user; for "r2" it stays empty, which the expected strings
    // of the token rows rely on.
    if (mode == QLatin1String("iam")) {
      // The pane's user as the picker sets it (the load it starts is answered as unavailable).
      m.setUser(QStringLiteral("me"));
    }
    auto opt = [](const QString& s) {
      return s == QLatin1String("-") ? std::nullopt : std::optional<QString>(s);
    };
    const AccessKey k = key(QStringLiteral("K"), opt(keyUser), opt(keyOwner));
    // The column maps -1 to no value, 0 to false and 1 to true. An optional holding false still
    // counts as set, so 0 writes "active":false while -1 leaves the member out.
    const auto ref = m.params(k, active < 0 ? std::nullopt : std::optional<bool>(active == 1));
    QCOMPARE(QString::fromStdString(codec::write(ref).dump()), json);
  }

  // The "keys.create" params: all five members, always.
  void keyRequest_data() {
    QTest::addColumn<bool>("isR2");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("access");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("json");
    // The name is trimmed from " backups\t" to "backups", and the ticked "b" is dropped because
    // admin levels are not limited to buckets.
    QTest::newRow("admin token: no buckets, whatever is ticked")
        << true << " backups\t"
        << "admin-write" << false << QStringList{"b"}
        << R"({"connection":"c1","name":"backups","user":"","access":"admin-write","buckets":[]})";
    // The ticked "b" stays out of the request because "all buckets" takes precedence over single
    // ticks.
    QTest::newRow("object token on all buckets")
        << true << "x"
        << "object-read" << true << QStringList{"b"}
        << R"({"connection":"c1","name":"x","user":"","access":"object-read","buckets":[]})";
    QTest::newRow("object token: the ticked names sorted")
        << true << "x"
        << "object-write" << false << QStringList{"zeta", "alpha", "mid"}
        << R"({"connection":"c1","name":"x","user":"","access":"object-write","buckets":["alpha","mid","zeta"]})";
    // For IAM the entered name is sent as an empty string, and the user handed to the constructor
    // goes out instead.
    QTest::newRow("iam key: no name, object-write, no buckets")
        << false << "ignored"
        << "object-write" << true << QStringList{}
        << R"({"connection":"c1","name":"","user":"adam","access":"object-write","buckets":[]})";
  }
  void keyRequest() {
    QFETCH(bool, isR2);
    QFETCH(QString, name);
    QFETCH(QString, access);
    QFETCH(bool, all);
    QFETCH(QStringList, ticked);
    QFETCH(QString, json);
    FakeEngine fake({{"methods", Json::object()}});
    StartedEngine client;
    // Only an IAM key belongs to a user, so the token rows pass an empty one.
    NewKeyModel m(client, QStringLiteral("c1"), isR2, isR2 ? QString() : QStringLiteral("adam"));
    QCOMPARE(m.access(), QStringLiteral("object-write"));  // the start value
    m.setName(name);
    m.setAccess(access);
    m.setAllBuckets(all);
    // The ticks are set after the access level and the "all" switch, so rows that expect no
    // buckets show that request() filters them out when it is built.
    for (const QString& b : ticked) m.setChosen(b, true);
    QCOMPARE(QString::fromStdString(codec::write(m.request()).dump()), json);
  }

  // When "Create" is on (a create in flight is covered above).
  void createRules_data() {
    QTest::addColumn<bool>("isR2");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("access");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<bool>("can");
    // An IAM key needs no input at all: the row passes with an empty name, and the test gives the
    // model an empty user too.
    QTest::newRow("iam, nothing entered") << false << ""
                                          << "object-write" << true << QStringList{} << true;
    QTest::newRow("r2, no name") << true << ""
                                 << "admin-write" << true << QStringList{} << false;
    QTest::newRow("r2, blank name") << true << " \t "
                                    << "admin-read" << true << QStringList{} << false;
    // With "all" off and nothing ticked, an object level would be refused; an admin level doesn't
    // look at the buckets.
    QTest::newRow("r2, admin level") << true << "a"
                                     << "admin-read" << false << QStringList{} << true;
    QTest::newRow("r2, object, all buckets") << true << "a"
                                             << "object-read" << true << QStringList{} << true;
    QTest::newRow("r2, object, none ticked") << true << "a"
                                             << "object-read" << false << QStringList{} << false;
    QTest::newRow("r2, object, one ticked") << true << "a"
                                            << "object-write" << false << QStringList{"b"} << true;
    // A leading "-" unticks, so "b" followed by "-b" leaves no bucket chosen and "Create" goes off
    // again.
    QTest::newRow("r2, ticked then unticked")
        << true << "a"
        << "object-write" << false << QStringList{"b", "-b"} << false;
  }
  void createRules() {
    QFETCH(bool, isR2);
    QFETCH(QString, name);
    QFETCH(QString, access);
    QFETCH(bool, all);
    QFETCH(QStringList, ticked);
    QFETCH(bool, can);
    FakeEngine fake({{"methods", Json::object()}});
    StartedEngine client;
    NewKeyModel m(client, QStringLiteral("c1"), isR2, QString());
    m.setName(name);
    m.setAccess(access);
    m.setAllBuckets(all);
    // "b" becomes setChosen("b", true), and "-b" becomes setChosen("b", false) once the sign is
    // cut off.
    for (const QString& b : ticked)
      m.setChosen(b.startsWith(u'-') ? b.mid(1) : b, !b.startsWith(u'-'));
    QCOMPARE(m.canCreate(), can);
    // The bucket list shows exactly when the ticks matter: for an R2 token with an object level
    // that is not for all buckets. It does not depend on the name.
    QCOMPARE(m.showsBucketList(), isR2 && access.startsWith(QLatin1String("object")) && !all);
  }

  // The status line of a custom domain and whether it counts as active.
  void statusRows_data() {
    QTest::addColumn<QString>("ownership");
    QTest::addColumn<QString>("ssl");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("active");
    // With neither check reported the domain counts as active; "-" stands for absent here too.
    QTest::newRow("both absent, on") << "-"
                                     << "-" << true << "Active" << true;
    // The switch changes only the text: a domain that is off still counts as active when both
    // checks are.
    QTest::newRow("both active, off") << "active"
                                      << "active" << false << "Off" << true;
    QTest::newRow("dns pending") << "pending"
                                 << "active" << true << "DNS pending \u00b7 certificate active"
                                 << false;
    // Once one check is reported, a missing one reads "?" and no longer passes. The pending text
    // also takes precedence over "Off", although this domain is switched off.
    QTest::newRow("dns absent, certificate pending")
        << "-"
        << "pending" << false << "DNS ? \u00b7 certificate pending" << false;
    // The comparison is exact, so "Active" is not taken for "active", and the text repeats the
    // value as it came.
    QTest::newRow("case matters") << "Active"
                                  << "active" << true << "DNS Active \u00b7 certificate active"
                                  << false;
  }
  void statusRows() {
    QFETCH(QString, ownership);
    QFETCH(QString, ssl);
    QFETCH(bool, enabled);
    QFETCH(QString, status);
    QFETCH(bool, active);
    auto opt = [](const QString& s) {
      return s == QLatin1String("-") ? std::nullopt : std::optional<QString>(s);
    };
    R2Domain d;
    d.domain = QStringLiteral("files.example.com");
    d.enabled = enabled;
    d.ownership = opt(ownership);
    d.ssl = opt(ssl);
    QCOMPARE(R2PublicModel::status(d), status);
    QCOMPARE(R2PublicModel::isActive(d), active);
  }

  // The records: a NewKey needs id, name and secret and ignores what else the engine writes; an
  // R2Domain needs its domain and switch.
  void records() {
    const Json made = {{"id", "AK"},     {"name", "adam"},  {"status", "active"},
                       {"user", "adam"}, {"secret", "sek"}, {"created", "2026-01-01T00:00:00Z"}};
    const NewKey k = codec::decode<NewKey>(made);
    QCOMPARE(k.secret, QStringLiteral("sek"));
    QCOMPARE(k.user.value_or(QString()), QStringLiteral("adam"));
    // No token member was sent, so the field must be unset and not an empty string.
    QVERIFY(!k.token);
    Json noSecret = made;
    noSecret.erase("secret");
    QVERIFY_THROWS_EXCEPTION(DecodeError, codec::decode<NewKey>(noSecret));
    // The custom domain has no switch. Its failure has to reach the outer record, so one
    // incomplete domain makes the whole R2Public fail to decode.
    QVERIFY_THROWS_EXCEPTION(DecodeError,
                             codec::decode<R2Public>(Json({{"managedDomain", "x"},
                                                           {"managedEnabled", true},
                                                           {"custom", {{{"domain", "a.b"}}}}})));
  }
};

// The models need an event loop for the engine's replies but no window, so the main function
// without a GUI is enough and the tests run without a display.
QTEST_GUILESS_MAIN(AdminKeysTest)
#include "AdminKeysTest.moc"
