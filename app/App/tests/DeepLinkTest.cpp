// Links of the scheme "vantrelfs": reading them, showing a connection, matching a service or
// filling in a new connection; and every refusal's text.
#include <QSignalSpy>
#include <QTest>

#include "App/AppState.h"
#include "App/DeepLink.h"
#include "App/LinkRouter.h"
#include "testsupport/TestState.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// Three rows cover the ways a link finds a connection: "local" is the one selected after start-up,
// "dodezazav:inst1" carries a Garage instance in its id, and "a1b2c3d4e5f6" is the id that the
// scripted match names first. The tests compare against these ids literally, so changing one here
// means changing the expectations too.
const Json kConnections = {{"connections",
                            {{{"id", "local"},
                              {"name", "This Computer"},
                              {"source", "local"},
                              {"backend", "local"},
                              {"supported", true}},
                             {{"id", "dodezazav:inst1"},
                              {"name", "Garage"},
                              {"source", "dodezazav"},
                              {"backend", "s3"},
                              {"supported", true}},
                             {{"id", "a1b2c3d4e5f6"},
                              {"name", "Cloud"},
                              {"source", "vantrelfs"},
                              {"backend", "s3"},
                              {"supported", true}}}},
                           {"rcloneConf", "ok"},
                           {"rclonePath", ""},
                           {"rcloneVersion", ""}};

Json listed() { return {{"result", kConnections}}; }
// Takes Json rather than a list, so that a script can also answer with null or with an empty
// array.
Json matched(const Json& ids) { return {{"result", ids}}; }

// Returns once the router has called done, so callers can check the state directly afterwards. A
// failing QVERIFY leaves only this helper, and the calling test goes on to its own checks.
void openLink(AppState& s, const QString& link) {
  QVERIFY(runToEnd([&](auto done) { s.links().openLink(link, done); }));
}

// Call this straight after making the state: the spy sees only signals sent after it is connected,
// and a refreshedAll that came earlier would let the wait run into its 30 seconds. Clearing the
// error afterwards lets a test take any later error as the work of its own link.
void settle(AppState& s) {
  QSignalSpy refreshed(&s, &AppState::refreshedAll);
  QVERIFY(refreshed.wait(30000));
  s.session().setError(std::nullopt);
}

// QCOMPARE wants the same type on both sides, so the expected text is wrapped as an optional here.
std::optional<QString> some(const char* text) { return QString::fromUtf8(text); }

}  // namespace

class DeepLinkTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  // Needs neither engine nor state, as parsing is a pure function of the text. The one long link
  // packs in a repeated key, an escaped blank, a plus sign, slashes at both ends, a key without
  // "=" and a key in the wrong case.
  void readingLinks() {
    const auto link = DeepLink::parse(
        QStringLiteral("vantrelfs://open?kind=r2&kind=s3&name=My%20Bucket+1&bucket=/photos/"
                       "&path=2024/raw/&endpoint&Connection=x"));
    // The lines below dereference the result, so an unparsed link has to end the test here.
    QVERIFY(link);
    QCOMPARE(link->value("kind"), QStringLiteral("s3"));                  // the last one wins
    QCOMPARE(link->value("name"), QStringLiteral("My Bucket+1"));         // "+" is no blank
    // item() tells a key that is present without a value from one that is absent, which value()
    // alone could not show.
    QCOMPARE(link->item("endpoint"), std::optional<QString>(QString()));  // present, empty
    QVERIFY(!link->item("connection"));                                   // keys keep their case
    // The bucket and the path are stripped of their outer slashes and then joined by one:
    // "/photos/" and "2024/raw/" give "photos/2024/raw".
    QCOMPARE(link->place(), QStringLiteral("photos/2024/raw"));
    // With neither bucket nor path the place is empty, not a lone slash.
    QCOMPARE(DeepLink::parse(QStringLiteral("vantrelfs://open"))->place(), QString());
    // An endpoint may come without a scheme; the host is still found and the port dropped.
    QCOMPARE(DeepLink::endpointHost(QStringLiteral("10.0.0.5:3900")),
             std::optional<QString>(QStringLiteral("10.0.0.5")));
    // User, port and path all fall away, while the capitals of the host stay as written.
    QCOMPARE(DeepLink::endpointHost(QStringLiteral("http://user@Minio.Local:9000/x")),
             std::optional<QString>(QStringLiteral("Minio.Local")));
  }

  // Each refusal leaves the selection, the browser request and the prefill alone.
  void refusals_data() {
    // Qt Test runs refusals() once for each row made here. The column names and types have to
    // agree with the QFETCH lines there.
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("message");
    // These fail before any key is looked at: scheme and "open" must match in case, the "//" is
    // required, and the last one has no valid port. The message repeats the whole link as it was
    // given.
    for (const char* bad :
         {"VantrelFS://open?connection=local", "vantrelfs://Open?connection=local",
          "vantrelfs:open", "https://open?connection=local", "open",
          "vantrelfs://open:x:y?connection=local"})
      QTest::newRow(bad)
          << QString::fromLatin1(bad)
          << QStringLiteral("VantrelFS can't open %1.").arg(QString::fromLatin1(bad));
    // A connection id that isn't found is final; the kind beside it is not tried instead.
    QTest::newRow("unknown connection") << "vantrelfs://open?connection=nope&kind=s3"
                                        << "VantrelFS has no connection nope.";
    // The instance inst1 is in the listing, so this row shows that the server is checked first.
    QTest::newRow("another server")
        << "vantrelfs://open?kind=garage-vantreldb&server=nas&instance=inst1"
        << "VantrelFS opens Vantrel DB's Garage on this computer only, not on nas.";
    // Without a server the link means this computer, as "local" does in the next row. The missing
    // instance leaves its place in the text empty.
    QTest::newRow("no instance") << "vantrelfs://open?kind=garage-vantreldb"
                                 << "Vantrel DB on this computer has no Garage instance .";
    QTest::newRow("unknown instance")
        << "vantrelfs://open?kind=garage-vantreldb&server=local&instance=zz"
        << "Vantrel DB on this computer has no Garage instance zz.";
    // Kinds are compared with their case, and an unknown one is quoted as it was written.
    QTest::newRow("kind in capitals") << "vantrelfs://open?kind=S3"
                                      << "VantrelFS doesn't know how to open \u201cS3\u201d links.";
    QTest::newRow("kind without value") << "vantrelfs://open?kind"
                                        << "VantrelFS doesn't know how to open that link.";
    // An empty connection counts as none given, so the link is judged by its kind, which is
    // missing here.
    QTest::newRow("no kind") << "vantrelfs://open?connection="
                             << "VantrelFS doesn't know how to open that link.";
  }
  void refusals() {
    QFETCH(QString, link);
    QFETCH(QString, message);
    FakeEngine fake({{"methods", {{"connections.list", {listed()}}}}});
    TestState t;
    AppState& s = *t.state;
    settle(s);
    // Counted after the start-up loads, so that the difference taken at the end covers the link's
    // own listings only.
    const qsizetype lists = fake.requests(QStringLiteral("connections.list")).size();
    openLink(s, link);
    QCOMPARE(s.session().error(), std::optional<QString>(message));
    // Start-up leaves "local" selected, and a refused link must not move that.
    QCOMPARE(s.session().selection(),
             std::optional<SidebarItem>(SidebarItem::connection(QStringLiteral("local"))));
    QVERIFY(!s.session().browserRequest() && !s.session().prefill());
    // Only an instance that isn't listed is looked up again.
    QCOMPARE(fake.requests(QStringLiteral("connections.list")).size() - lists,
             qsizetype(link.contains(QLatin1String("garage-vantreldb")) &&
                               !link.contains(QLatin1String("nas"))
                           ? 1
                           : 0));
  }

  // There is deliberately no settle() here: the first link has to work on a state that has not
  // loaded its connections yet.
  void showingConnections() {
    FakeEngine fake({{"methods", {{"connections.list", {listed()}}}}});
    TestState t;
    AppState& s = *t.state;
    // Before the first listing, the link lists the connections itself.
    openLink(s, QStringLiteral("vantrelfs://open?connection=local&path=/Users/"));
    QCOMPARE(s.session().selection(),
             std::optional<SidebarItem>(SidebarItem::connection(QStringLiteral("local"))));
    // The path loses its outer slashes on the way: "/Users/" becomes "Users".
    QCOMPARE(s.session().browserRequest(),
             std::optional<BrowserRequest>(
                 BrowserRequest{QStringLiteral("local"), some("Users"), std::nullopt}));

    // The connection id decides, even though a kind stands beside it. Bucket and path are joined
    // as for any other link.
    openLink(
        s, QStringLiteral(
               "vantrelfs://open?connection=a1b2c3d4e5f6&kind=r2&bucket=/photos/&path=2024/raw/"));
    QCOMPARE(s.session().selection(),
             std::optional<SidebarItem>(SidebarItem::connection(QStringLiteral("a1b2c3d4e5f6"))));
    QCOMPARE(s.session().browserRequest()->path, some("photos/2024/raw"));

    // The instance leads to the row "dodezazav:inst1". Neither bucket nor path is given, so the
    // request carries no path at all, which is not the same as an empty one.
    openLink(s, QStringLiteral("vantrelfs://open?kind=garage-vantreldb&instance=inst1"));
    QCOMPARE(s.session().browserRequest(),
             std::optional<BrowserRequest>(
                 BrowserRequest{QStringLiteral("dodezazav:inst1"), std::nullopt, std::nullopt}));
    QVERIFY(!s.session().error());
  }

  // A service link selects the first matching connection, or fills in a new one.
  void matchingServices() {
    // The match answers are used up in order: the first belongs to the link that finds a
    // connection, the other seven to the cases below, one each. Adding or moving a case means
    // changing this list with it.
    FakeEngine fake({{"methods",
                      {{"connections.list", {listed()}},
                       {"connections.match",
                        {matched({"a1b2c3d4e5f6", "other"}),
                         matched(nullptr),
                         {{"error", "engine trouble"}},
                         matched(Json::array()),
                         matched(Json::array()),
                         matched(Json::array()),
                         matched(Json::array()),
                         matched(Json::array())}}}}});
    TestState t;
    AppState& s = *t.state;
    settle(s);
    // Made before the first link, so the count at the end also shows that a link with a match
    // fills in no form.
    QSignalSpy prefills(&s.session(), &SessionStore::prefillChanged);

    openLink(s, QStringLiteral(
                    "vantrelfs://open?kind=s3&endpoint=https://minio.lan:9000&bucket=b&path=p/"));
    QCOMPARE(s.session().browserRequest(),
             std::optional<BrowserRequest>(
                 BrowserRequest{QStringLiteral("a1b2c3d4e5f6"), some("b/p"), std::nullopt}));
    // The text is compared whole, which fixes the order of the keys and shows that a missing
    // account is sent as an empty string.
    QCOMPARE(QString::fromStdString(
                 fake.requests(QStringLiteral("connections.match")).first()["params"].dump()),
             QStringLiteral(
                 "{\"kind\":\"s3\",\"endpoint\":\"https://minio.lan:9000\",\"account\":\"\"}"));

    // The values are compared as a whole map, so a key too many fails a case just as a missing one
    // does.
    struct Case {
      const char* link;
      const char* preset;
      QMap<QString, QString> values;
      const char* name;
      const char* root;
    };
    // The form's name is the link's own name, else the endpoint's host, else the service's title.
    // An Amazon endpoint turns into the provider AWS and isn't kept as a value; other S3 endpoints
    // stay, with the provider Other. For r2 an account builds the endpoint and beats the one in
    // the link. A bucket of "//" strips down to nothing, so the root is just "only".
    const QList<Case> cases{
        // null and a failed match both fall through to the form
        {"vantrelfs://open?kind=garage&endpoint=10.0.0.5:3900",
         "garage",
         {{QStringLiteral("endpoint"), QStringLiteral("10.0.0.5:3900")}},
         "10.0.0.5",
         ""},
        {"vantrelfs://open?kind=s3&region=eu-west-1",
         "s3",
         {{QStringLiteral("region"), QStringLiteral("eu-west-1")},
          {QStringLiteral("provider"), QStringLiteral("AWS")}},
         "S3",
         ""},
        {"vantrelfs://open?kind=s3&endpoint=https://s3.eu-west-1.amazonaws.com&bucket=/photos/",
         "s3",
         {{QStringLiteral("provider"), QStringLiteral("AWS")}},
         "s3.eu-west-1.amazonaws.com",
         "photos"},
        {"vantrelfs://open?kind=s3&endpoint=https://minio.lan:9000&name=Lab",
         "s3",
         {{QStringLiteral("endpoint"), QStringLiteral("https://minio.lan:9000")},
          {QStringLiteral("provider"), QStringLiteral("Other")}},
         "Lab",
         ""},
        {"vantrelfs://open?kind=r2&account=0123abcd&endpoint=https://elsewhere",
         "r2",
         {{QStringLiteral("endpoint"),
           QStringLiteral("https://0123abcd.r2.cloudflarestorage.com")}},
         "R2",
         ""},
        {"vantrelfs://open?kind=r2&endpoint=https://x.r2.cloudflarestorage.com",
         "r2",
         {{QStringLiteral("endpoint"), QStringLiteral("https://x.r2.cloudflarestorage.com")}},
         "R2",
         ""},
        {"vantrelfs://open?kind=s3&bucket=//&path=only",
         "s3",
         {{QStringLiteral("provider"), QStringLiteral("AWS")}},
         "S3",
         "only"},
    };
    QList<QUuid> ids;
    for (const Case& c : cases) {
      openLink(s, QString::fromLatin1(c.link));
      // From the second case on, a form left by the case before would pass this check too; the
      // comparisons below and the distinct ids show that it is a new one.
      QVERIFY2(s.session().prefill(), c.link);
      QCOMPARE(s.session().prefill()->preset, QString::fromLatin1(c.preset));
      QCOMPARE(s.session().prefill()->values, c.values);
      QCOMPARE(s.session().prefill()->name, QString::fromLatin1(c.name));
      QCOMPARE(s.session().prefill()->root, QString::fromLatin1(c.root));
      ids << s.session().prefill()->id;
    }
    // With one match request per link, the second belongs to the garage case: its kind goes to the
    // engine as s3, while the form keeps the preset garage.
    QCOMPARE(QString::fromStdString(
                 fake.requests(QStringLiteral("connections.match"))[1]["params"]["kind"]),
             QStringLiteral("s3"));
    QVERIFY(!s.session().error());  // the failed match isn't reported
    QCOMPARE(prefills.size(), cases.size());
    QCOMPARE(QSet<QUuid>(ids.begin(), ids.end()).size(), ids.size());  // a new id every time
    // Filling in a form leaves the selection where the first link put it.
    QCOMPARE(s.session().selection(),
             std::optional<SidebarItem>(SidebarItem::connection(QStringLiteral("a1b2c3d4e5f6"))));
  }
};

// The class is declared in a .cpp file, so its generated moc code has to be included after it.
QTEST_MAIN(DeepLinkTest)
#include "DeepLinkTest.moc"
