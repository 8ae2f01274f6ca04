// The folder part of a browser over the scripted engine: a listing counts as shown only once its
// rows are in (loading stays on until then, in that order of signals), a failed load empties the
// rows and keeps its text, and a browser request for a window of this connection is handed on.
#include <QSignalSpy>
#include <QTest>

#include "Browser/BrowserArrangement.h"
#include "Browser/BrowserFolder.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

namespace vfsapp {

using namespace vfsapp::test;

namespace {

ConnectionItem remote(const QString& id) {
  ConnectionItem c;
  c.id = id;
  c.name = id;
  c.source = QStringLiteral("rclone");
  c.supported = true;
  return c;
}

Json listingJson(const QString& path, int files) {
  Json entries = Json::array();
  for (int i = 0; i < files; ++i) {
    const QString name = QStringLiteral("f%1").arg(i);
    entries.push_back({{"name", name.toStdString()},
                       {"path", (path + QLatin1Char('/') + name).toStdString()},
                       {"isDir", false},
                       {"size", i}});
  }
  return {{"connection", "rclone:x"},
          {"path", path.toStdString()},
          {"entries", entries},
          {"features",
           {{"publicLink", false},
            {"serverSideCopy", false},
            {"serverSideMove", false},
            {"bucketBased", false},
            {"s3", false},
            {"about", false}}}};
}

}  // namespace

class BrowserFolderTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  // Small and large listings alike: listingChanged, then loading off, then loaded, and the rows
  // are in when the listing is announced.
  void aListingShowsWithItsRows_data() {
    QTest::addColumn<int>("files");
    QTest::newRow("small") << 3;
    QTest::newRow("large") << 6001;
  }
  void aListingShowsWithItsRows() {
    QFETCH(int, files);
    FakeEngine fake(
        {{"methods", {{"list", Json::array({{{"result", listingJson("big", files)}}})}}}});
    BrowserParts t;
    BrowserArrangement arrangement;
    BrowserFolder folder(t.engine(), t.session(), remote(QStringLiteral("rclone:x")), arrangement);
    QStringList order;
    connect(&folder, &BrowserFolder::listingChanged, &folder,
            [&] { order << QStringLiteral("listing %1 rows").arg(arrangement.entries().size()); });
    connect(&folder, &BrowserFolder::loadingChanged, &folder,
            [&] { order << (folder.loading() ? "loading" : "loaded rows"); });
    connect(&folder, &BrowserFolder::loaded, &folder, [&] { order << QStringLiteral("loaded"); });
    folder.navigate(QStringLiteral("big"), true);
    QTRY_VERIFY_WITH_TIMEOUT(order.contains(QStringLiteral("loaded")), 60000);
    QCOMPARE(order, QStringList({"loading", QStringLiteral("listing %1 rows").arg(files),
                                 "loaded rows", "loaded"}));
    QCOMPARE(folder.listing()->entries.size(), files);
    QCOMPARE(folder.back(), QStringList({QString()}));
    QCOMPARE(folder.crumbs(), QList<Crumb>({{"big", "big"}}));
  }

  // A reload that fails: no listing, no rows, the engine's text.
  void aFailedLoadEmptiesTheRows() {
    FakeEngine fake({{"methods",
                      {{"list", Json::array({{{"result", listingJson("d", 2)}},
                                             {{"error", "the folder went away"}}})}}}});
    BrowserParts t;
    BrowserArrangement arrangement;
    BrowserFolder folder(t.engine(), t.session(), remote(QStringLiteral("rclone:x")), arrangement);
    QSignalSpy loaded(&folder, &BrowserFolder::loaded);
    folder.navigate(QStringLiteral("d"), false);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 60000);
    QCOMPARE(arrangement.entries().size(), 2);
    folder.reload();
    QTRY_VERIFY_WITH_TIMEOUT(!folder.loading(), 60000);
    QCOMPARE(folder.error(), std::optional<QString>(QStringLiteral("the folder went away")));
    QVERIFY(!folder.listing());
    QVERIFY(arrangement.entries().isEmpty());
  }

  // A request for a command of this connection's Garage area goes to whoever carries it out;
  // another connection's request stays.
  void aWindowRequestIsHandedOn() {
    FakeEngine fake({{"methods", {{"list", Json::array({{{"result", listingJson("", 0)}}})}}}});
    BrowserParts t;
    BrowserArrangement arrangement;
    BrowserFolder folder(t.engine(), t.session(), remote(QStringLiteral("rclone:x")), arrangement);
    const AreaRequest garage{QStringLiteral("garage"), QStringLiteral("open"), {}};
    QList<AreaRequest> asked;
    connect(&folder, &BrowserFolder::areaRequested, &folder,
            [&](const AreaRequest& r) { asked << r; });
    folder.start();
    t.session().setBrowserRequest(BrowserRequest{QStringLiteral("rclone:y"), std::nullopt, garage});
    QCOMPARE(asked.size(), 0);
    t.session().setBrowserRequest(BrowserRequest{QStringLiteral("rclone:x"), std::nullopt, garage});
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first(), garage);
    QVERIFY(!t.session().browserRequest());
  }
};

}  // namespace vfsapp

QTEST_GUILESS_MAIN(vfsapp::BrowserFolderTest)
#include "BrowserFolderTest.moc"
