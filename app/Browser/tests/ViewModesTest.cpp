// The view modes' rules without widgets: click selection, the grid's columns, the gallery's
// steps and details, the columns' chain, preview file and parent listings (their rows made on a
// worker thread), and spring-loaded folders on a timer the test fires.
#include <QSignalSpy>
#include <QTest>

#include "Browser/ClickSelection.h"
#include "Browser/ColumnListings.h"
#include "Browser/FolderSpring.h"
#include "Browser/ModeLayout.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

namespace vfsapp {

using namespace vfsapp::test;
using namespace vfsapp::ModeLayout;

namespace {

Entry item(const QString& path, bool dir = false, qint64 size = 10) {
  Entry e;
  e.path = path;
  e.name = path.section(QLatin1Char('/'), -1);
  e.isDir = dir;
  e.size = size;
  return e;
}

QList<Entry> items(const QStringList& paths) {
  QList<Entry> list;
  for (const QString& p : paths) list << item(p);
  return list;
}

QSet<QString> set(const QStringList& paths) { return QSet<QString>(paths.begin(), paths.end()); }

// A wait that the test ends by hand.
class ManualTimer : public SpringTimer {
 public:
  void start(int ms, std::function<void()> fire) override {
    *m_ms = ms;
    *m_fire = std::move(fire);
  }
  void stop() override { *m_fire = nullptr; }
  // Ends the wait now, as 2 seconds passing would.
  static void fire(const std::shared_ptr<std::function<void()>>& f) {
    if (auto run = *f) run();
  }
  std::shared_ptr<std::function<void()>> m_fire = std::make_shared<std::function<void()>>();
  std::shared_ptr<int> m_ms = std::make_shared<int>(0);
};

Json listingJson(const QString& path, const QStringList& names) {
  Json entries = Json::array();
  for (const QString& n : names) {
    const QString p = path.isEmpty() ? n : path + QLatin1Char('/') + n;
    entries.push_back(
        {{"name", n.toStdString()}, {"path", p.toStdString()}, {"isDir", true}, {"size", -1}});
  }
  return {{"connection", "s3"},
          {"path", path.toStdString()},
          {"entries", entries},
          {"features",
           {{"publicLink", false},
            {"serverSideCopy", false},
            {"serverSideMove", false},
            {"bucketBased", true},
            {"s3", true},
            {"about", false}}}};
}

}  // namespace

class ViewModesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  // Each row: the clicks in order ("+" Ctrl, "^" Shift, "@" Alt, "#" Meta before the name) and
  // the selection after the last.
  void clickSelection_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("selected");
    QTest::newRow("plain click replaces") << QStringList{"a", "b"} << QStringList{"b"};
    QTest::newRow("ctrl adds") << QStringList{"a", "+c"} << QStringList{"a", "c"};
    QTest::newRow("ctrl removes and anchors")
        << QStringList{"a", "+c", "+a", "^d"} << QStringList{"a", "b", "c", "d"};
    QTest::newRow("shift range") << QStringList{"b", "^d"} << QStringList{"b", "c", "d"};
    QTest::newRow("shift backwards") << QStringList{"d", "^b"} << QStringList{"b", "c", "d"};
    QTest::newRow("shift far then near") << QStringList{"b", "^e", "^c"} << QStringList{"b", "c"};
    QTest::newRow("ctrl+shift toggles") << QStringList{"a", "+^c"} << QStringList{"a", "c"};
    QTest::newRow("shift without anchor") << QStringList{"^c"} << QStringList{"c"};
    QTest::newRow("shift on the anchor") << QStringList{"c", "^c"} << QStringList{"c"};
    QTest::newRow("alt and meta ignored") << QStringList{"a", "@c", "#d"} << QStringList{"d"};
    QTest::newRow("stale anchor") << QStringList{"gone", "^c"} << QStringList{"c"};
  }
  void clickSelection() {
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, selected);
    const QList<Entry> shown = items({"a", "b", "c", "d", "e"});
    ClickSelection clicker;
    QSet<QString> selection;
    for (QString click : clicks) {
      Qt::KeyboardModifiers mods;
      for (;;) {
        if (click.startsWith(QLatin1Char('+')))
          mods |= Qt::ControlModifier;
        else if (click.startsWith(QLatin1Char('^')))
          mods |= Qt::ShiftModifier;
        else if (click.startsWith(QLatin1Char('@')))
          mods |= Qt::AltModifier;
        else if (click.startsWith(QLatin1Char('#')))
          mods |= Qt::MetaModifier;
        else
          break;
        click.remove(0, 1);
      }
      clicker.click(item(click), shown, selection, mods);
    }
    QCOMPARE(selection, set(selected));
  }

  void gridColumns() {
    QCOMPARE(ModeLayout::gridColumns(500), (GridColumns{4, 112}));
    QCOMPARE(ModeLayout::gridColumns(100), (GridColumns{1, 108}));
    QCOMPARE(ModeLayout::gridColumns(200), (GridColumns{1, 140}));  // never wider than 140
    QCOMPARE(ModeLayout::gridColumns(28 + 108 * 3 + 16), (GridColumns{3, 108}));
  }

  void galleryStepsAndDetails() {
    const QList<Entry> shown = items({"a", "b", "c"});
    QCOMPARE(galleryStart(shown, {}), std::optional(set({"a"})));
    QCOMPARE(galleryStart(shown, set({"old/x"})), std::optional(set({"a"})));
    QCOMPARE(galleryStart(shown, set({"c", "b"})), std::nullopt);
    QCOMPARE(galleryStart({}, {}), std::nullopt);
    QCOMPARE(galleryStep(shown, set({"a"}), 1), std::optional(set({"b"})));
    QCOMPARE(galleryStep(shown, set({"c"}), 1), std::optional(set({"c"})));
    QCOMPARE(galleryStep(shown, set({"a"}), -1), std::optional(set({"a"})));
    QCOMPARE(galleryStep(shown, set({"gone"}), -1), std::optional(set({"a"})));
    QCOMPARE(galleryStep(shown, set({"gone"}), 1), std::optional(set({"a"})));
    QCOMPARE(galleryStep(shown, set({"c", "a"}), 1), std::optional(set({"b"})));  // from the first
    QCOMPARE(galleryStep({}, {}, 1), std::nullopt);
    Entry negative = item(QStringLiteral("x.zzq"), false, -1);
    QCOMPARE(galleryDetails(negative), QStringLiteral("ZZQ file \u2014 \u2014"));
    Entry folder = item(QStringLiteral("Photos"), true);
    folder.modTime = Timestamp{1700000000, 0, 0};
    QVERIFY(galleryDetails(folder).startsWith(QStringLiteral("Folder \u2014 ")));
    QCOMPARE(galleryDetails(folder).count(QStringLiteral(" \u2014 ")), 1);
    QCOMPARE(galleryDetails(item(QStringLiteral("a.zzq"), false, 1500)),
             QStringLiteral("ZZQ file \u2014 1.5 kB"));
  }

  void columnChainAndPreview() {
    QCOMPARE(samePath(QStringLiteral("a/b/"), QStringLiteral("/a/b")), true);
    QCOMPARE(samePath(QStringLiteral("a/b"), QStringLiteral("a/b/c")), false);
    QCOMPARE(columnChain(QString(), QStringLiteral("photos/2024/may")),
             QStringList({"", "photos", "photos/2024", "photos/2024/may"}));
    QCOMPARE(columnChain(QStringLiteral("/"), QStringLiteral("/Users/ann")),
             QStringList({"/", "/Users", "/Users/ann"}));
    QCOMPARE(columnChain(QStringLiteral("/Users"), QStringLiteral("/Users/ann/Music")),
             QStringList({"/Users", "/Users/ann", "/Users/ann/Music"}));
    QCOMPARE(columnChain(QStringLiteral("x"), QStringLiteral("x")), QStringList({"x"}));
    QCOMPARE(columnChain(QStringLiteral("b"), QStringLiteral("a/c")), QStringList({"a/c"}));
    Listing current;
    current.entries = {item(QStringLiteral("f/a.txt")), item(QStringLiteral("f/sub"), true),
                       item(QStringLiteral("f/b.txt"))};
    QCOMPARE(previewItem(set({"f/b.txt"}), current)->path, QStringLiteral("f/b.txt"));
    QCOMPARE(previewItem(set({"f/sub"}), current), std::nullopt);
    QCOMPARE(previewItem(set({"f/a.txt", "f/b.txt"}), current), std::nullopt);
    QCOMPARE(previewItem(set({"f/b.txt"}), std::nullopt), std::nullopt);
  }

  // Leave keeps it shut, 2 s open it, coming back starts again, a drop stops it, files never
  // light up.
  void springLoadedFolders() {
    auto* timer = new ManualTimer;
    const auto fire = timer->m_fire;
    const auto ms = timer->m_ms;
    QList<QString> opened;
    FolderSpring spring([&](const Entry& e) { opened << e.path; },
                        std::unique_ptr<SpringTimer>(timer));
    const Entry folder = item(QStringLiteral("photos"), true);
    const Entry other = item(QStringLiteral("music"), true);
    const Entry file = item(QStringLiteral("a.jpg"));

    spring.hover(file);
    QVERIFY(!spring.targeted());
    QVERIFY(!*fire);
    spring.hover(folder);
    QCOMPARE(spring.targeted()->path, QStringLiteral("photos"));
    QCOMPARE(*ms, FolderSpring::kDelayMs);
    spring.hover(std::nullopt);  // left
    QVERIFY(!spring.targeted());
    QVERIFY(!*fire);
    QVERIFY(opened.isEmpty());

    *ms = 0;
    spring.hover(folder);  // back again: a new wait of its own
    QCOMPARE(*ms, FolderSpring::kDelayMs);
    spring.hover(folder);  // moving inside the same folder keeps the wait
    QVERIFY(*fire);
    ManualTimer::fire(fire);
    QCOMPARE(opened, QList<QString>({"photos"}));
    QVERIFY(!spring.targeted());

    spring.hover(folder);
    spring.hover(other);  // another folder starts its own wait
    QCOMPARE(spring.targeted()->path, QStringLiteral("music"));
    spring.stop();  // dropped
    QVERIFY(!*fire);
    QVERIFY(!spring.targeted());
    QCOMPARE(opened.size(), 1);
  }

  // One "list" per uncached parent column; none for a single column; a failed parent keeps
  // loading; a new refresh key lists again; a folder left keeps its listing.
  void parentColumnListings() {
    FakeEngine fake({{"methods",
                      {{"list", Json::array({
                                    {{"result", listingJson(QString(), {"b"})}},
                                    {{"result", listingJson(QStringLiteral("b"), {"x"})}},
                                    {{"result", listingJson(QString(), {"b"})}},
                                    {{"error", "access denied for these credentials"}},
                                })}}}});
    StartedEngine client;
    ColumnListings columns(client, QStringLiteral("s3"));
    QSignalSpy listed(&columns, &ColumnListings::listed);
    const QStringList chain = columnChain(QString(), QStringLiteral("b/x"));
    QCOMPARE(chain, QStringList({"", "b", "b/x"}));
    columns.show(chain.mid(0, chain.size() - 1), 1);
    columns.show(chain.mid(0, chain.size() - 1), 1);  // nothing twice
    QTRY_COMPARE_WITH_TIMEOUT(listed.size(), 2, 30000);
    QCOMPARE(fake.requests(QStringLiteral("list")).size(), 2);
    QCOMPARE(columns.listing(QStringLiteral("b"))->entries.first().path, QStringLiteral("b/x"));
    QVERIFY(!columns.loading(QString()));

    columns.show({}, 1);  // one column: no request
    QCOMPARE(columns.requestsSent(), 2);

    columns.show({QStringLiteral(""), QStringLiteral("b")}, 2);  // new key: both again
    QTRY_COMPARE_WITH_TIMEOUT(fake.requests(QStringLiteral("list")).size(), 4, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(listed.size(), 3, 30000);
    // "b" failed this time: it keeps loading and isn't asked again while shown.
    QTRY_VERIFY_WITH_TIMEOUT(!columns.loading(QString()), 30000);
    QVERIFY(columns.loading(QStringLiteral("b")));
    columns.show({QStringLiteral(""), QStringLiteral("b")}, 2);
    QCOMPARE(columns.requestsSent(), 4);

    Listing left;
    left.path = QStringLiteral("b");
    columns.keep(QStringLiteral("b"), left);
    QVERIFY(!columns.loading(QStringLiteral("b")));
  }

  // A parent column's rows are made on a worker thread, never on the spot: hidden names and the
  // filter dropped, in the order asked, with the row changes from the rows the column shows. Of
  // two arrangements of one folder asked in a row only the newer one's rows come (whichever
  // worker ends first); a dropped arrangement never comes; other folders are arranged apart.
  void parentColumnsArrangeOffTheMainThread() {
    FakeEngine fake({{"methods", Json::object()}});
    StartedEngine client;
    ColumnListings columns(client, QStringLiteral("local"));
    Listing b;
    b.path = QStringLiteral("b");
    b.entries = {item(QStringLiteral("b/k"), false, 3), item(QStringLiteral("b/.hidden")),
                 item(QStringLiteral("b/a"), false, 1), item(QStringLiteral("b/z"), true, 2)};
    columns.keep(QStringLiteral("b"), b);
    Listing c;
    c.path = QStringLiteral("c");
    c.entries = {item(QStringLiteral("c/y")), item(QStringLiteral("c/x"))};
    columns.keep(QStringLiteral("c"), c);
    QVERIFY(columns.version(QStringLiteral("b")) > 0);
    QCOMPARE(columns.version(QStringLiteral("none")), quint64(0));

    ListModel<Entry> model({{QStringLiteral("Name"), {}}});
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    auto apply = [&model](ColumnListings::Arranged made) {
      QCOMPARE(made.base, model.records());
      model.apply(std::move(made.diff), std::move(made.rows));
    };
    auto names = [](const QList<Entry>& rows) {
      QStringList out;
      for (const Entry& e : rows) out << e.name;
      return out;
    };
    QObject context;
    int older = 0, newer = 0, other = 0;
    const ColumnOrder byName;
    columns.arrange(QStringLiteral("b"), byName, model.records(), &context,
                    [&](ColumnListings::Arranged) { ++older; });
    ColumnOrder bySizeDown{false, QString(), SortKey::Size, false};
    columns.arrange(QStringLiteral("b"), bySizeDown, model.records(), &context,
                    [&](ColumnListings::Arranged made) {
                      ++newer;
                      apply(std::move(made));
                    });
    columns.arrange(QStringLiteral("c"), byName, {}, &context, [&](ColumnListings::Arranged made) {
      ++other;
      QCOMPARE(names(made.rows), QStringList({"x", "y"}));
    });
    columns.arrange(QStringLiteral("none"), byName, {}, &context,
                    [&](ColumnListings::Arranged) { QFAIL("no listing, no rows"); });
    QCOMPARE(newer + older + other, 0);  // nothing on the spot
    QTRY_COMPARE_WITH_TIMEOUT(columns.arrangementsFinished(), 3, 30000);
    QCOMPARE(older, 0);
    QCOMPARE(newer, 1);
    QCOMPARE(other, 1);
    QCOMPARE(names(model.records()), QStringList({"z", "k", "a"}));  // the folder first

    // Hidden names shown and the filter applied ("d": only ".hidden" holds it).
    columns.arrange(QStringLiteral("b"),
                    ColumnOrder{true, QStringLiteral("d"), SortKey::Name, true}, model.records(),
                    &context, apply);
    QTRY_COMPARE_WITH_TIMEOUT(columns.arrangementsFinished(), 4, 30000);
    QCOMPARE(names(model.records()), QStringList({".hidden"}));
    QCOMPARE(resets.size(), 0);

    // Dropped, or its context gone: it never comes.
    columns.arrange(QStringLiteral("b"), byName, model.records(), &context,
                    [&](ColumnListings::Arranged) { ++older; });
    columns.dropArrangement(QStringLiteral("b"));
    {
      QObject gone;
      columns.arrange(QStringLiteral("c"), byName, {}, &gone,
                      [&](ColumnListings::Arranged) { ++other; });
    }
    QTRY_COMPARE_WITH_TIMEOUT(columns.arrangementsFinished(), 6, 30000);
    QCOMPARE(older, 0);
    QCOMPARE(other, 1);
  }
};

}  // namespace vfsapp

QTEST_GUILESS_MAIN(vfsapp::ViewModesTest)
#include "ViewModesTest.moc"
