// The info panel's model against the real engine on a local-disk remote: details fall back to
// the listed entry until "stat" answers, hashes show in name order with upper-case labels, fast
// selection changes show only the last item and no error of an abandoned request, and without
// an item the connection's type and usage show.
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "Actions/InfoModel.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

Entry entry(const QString& path, qint64 size, bool isDir = false) {
  Entry e;
  e.path = path;
  e.name = path.section(u'/', -1);
  e.size = size;
  e.isDir = isDir;
  return e;
}

ConnectionItem disk() {
  ConnectionItem c;
  c.id = QStringLiteral("rclone:disk");
  c.name = QStringLiteral("disk");
  c.backend = QStringLiteral("alias");
  return c;
}

QStringList labels(const InfoModel::Section& s) {
  QStringList out;
  for (const InfoModel::Row& r : s.rows) out << r.label;
  return out;
}

std::optional<InfoModel::Section> section(const InfoModel& m, const QString& title) {
  for (const InfoModel::Section& s : m.sections())
    if (s.title == title) return s;
  return std::nullopt;
}

}  // namespace

class InfoPanelTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  void detailsHashesAndFastSelectionChanges() {
    RealEngine engine;
    QFile f(engine.diskFolder() + QStringLiteral("/a.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("hello");
    f.close();

    StartedEngine client;
    InfoModel info(client, disk());
    Features features;
    features.about = true;

    // A listed size of -1 shows "—" until "stat" answers with the real size.
    info.setSelection(entry(QStringLiteral("a.txt"), -1), features);
    QCOMPARE(section(info, QStringLiteral("Details"))->rows.first(),
             (InfoModel::Row{QStringLiteral("Size"), QStringLiteral("\u2014")}));
    QTRY_VERIFY_WITH_TIMEOUT(info.info().has_value(), 60000);
    const InfoModel::Section details = *section(info, QStringLiteral("Details"));
    QCOMPARE(details.rows.first().value, QStringLiteral("5 bytes"));
    QCOMPARE(details.rows.last(),
             (InfoModel::Row{QStringLiteral("Path"), QStringLiteral("a.txt"), true, false, 3}));
    // Hashes in name order, labels in upper case.
    const std::optional<InfoModel::Section> hashes = section(info, QStringLiteral("Hashes"));
    QVERIFY(hashes);
    QStringList names = labels(*hashes);
    QVERIFY2(names.contains(QStringLiteral("MD5")) && names.contains(QStringLiteral("SHA1")),
             qPrintable(names.join(u',')));
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(names, sorted);
    for (const InfoModel::Row& r : hashes->rows)
      if (r.label == QLatin1String("MD5"))
        QCOMPARE(r.value, QStringLiteral("5d41402abc4b2a76b9719d911017c592"));
    QVERIFY(!info.error());

    // A missing item then at once an existing one: only the last shows, with no error.
    info.setSelection(entry(QStringLiteral("gone.txt"), 1), features);
    info.setSelection(entry(QStringLiteral("a.txt"), 5), features);
    QTRY_VERIFY_WITH_TIMEOUT(info.info().has_value(), 60000);
    QCOMPARE(info.info()->entry.path, QStringLiteral("a.txt"));
    QVERIFY(!info.error());

    // The same missing item alone: its error shows; the next selection clears it.
    info.setSelection(entry(QStringLiteral("gone.txt"), 1), features);
    QTRY_VERIFY_WITH_TIMEOUT(info.error().has_value(), 60000);
    QVERIFY2(info.error()->contains(QStringLiteral("not found")), qPrintable(*info.error()));
    QVERIFY(!section(info, QStringLiteral("Hashes")));
    info.setSelection(std::nullopt, features);
    QVERIFY(!info.error());

    // No single item: the connection's type and its usage.
    QCOMPARE(info.sections().size(), 1);
    QCOMPARE(info.sections().first().title, QStringLiteral("disk"));
    QTRY_VERIFY_WITH_TIMEOUT(info.usage().has_value(), 60000);
    const QStringList rows = labels(info.sections().first());
    QCOMPARE(rows.first(), QStringLiteral("Type"));
    QVERIFY2(rows.contains(QStringLiteral("Free")), qPrintable(rows.join(u',')));
    QVERIFY(info.sections().first().note.isEmpty());

    // A folder: no size row, and without usage capability the hint text.
    info.setSelection(entry(QStringLiteral("sub"), -1, true), std::nullopt);
    QCOMPARE(labels(*section(info, QStringLiteral("Details"))).first(), QStringLiteral("Modified"));
  }

  void withoutUsageTheHintShows() {
    FakeEngine fake({{"methods", Json::object()}});
    StartedEngine client;
    InfoModel info(client, disk());
    info.setSelection(std::nullopt, Features{});
    QCOMPARE(info.sections().first().note, QStringLiteral("Select one item to see its details."));
    QCOMPARE(labels(info.sections().first()), QStringList{QStringLiteral("Type")});
    QVERIFY(fake.requests(QStringLiteral("about")).isEmpty());
  }
};

QTEST_GUILESS_MAIN(InfoPanelTest)
#include "InfoPanelTest.moc"
