// The sweep selection's rules: check box states, Select Safe Items, the selected bytes, the paths
// a move takes, display paths and the texts of the move.
#include <QTest>

#include "Disk/SweepSelection.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

SweepResult category(const QString& id, const QString& safety, QList<SweepItem> items) {
  qint64 bytes = 0;
  for (const SweepItem& i : items) bytes += i.bytes;
  return {id, id, QStringLiteral("detail"), safety, bytes, items};
}

// Two safe items, a review item, an item listed both in "caches" and in "weird" (a safety value
// the application doesn't know: selectable, badge "Info"), an info item and an empty category.
Sweep sample() {
  Sweep s;
  s.os = QStringLiteral("Linux");
  s.home = QStringLiteral("/home/me");
  s.categories = {
      category(QStringLiteral("caches"), QStringLiteral("safe"),
               {{QStringLiteral("/home/me/.cache/b"), 2000},
                {QStringLiteral("/home/me/.cache/a"), 1000},
                {QStringLiteral("/home/me/.cache/shared"), 100}}),
      category(QStringLiteral("archives"), QStringLiteral("review"),
               {{QStringLiteral("/home/me/archive"), 5000}}),
      category(QStringLiteral("weird"), QStringLiteral("later"),
               {{QStringLiteral("/home/me/.cache/shared"), 100}}),
      category(QStringLiteral("trash"), QStringLiteral("info"),
               {{QStringLiteral("/home/me/.local/share/Trash"), 7000}}),
      category(QStringLiteral("empty"), QStringLiteral("safe"), {}),
  };
  return s;
}

}  // namespace

class SweepSelectionTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { vfsapp::test::pinEnvironment(); }

  void checkBoxStates_data() {
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<int>("caches");  // SweepSelection::Check
    QTest::addColumn<int>("empty");
    using C = SweepSelection::Check;
    QTest::newRow("none") << QStringList{} << int(C::Off) << int(C::Off);
    QTest::newRow("some") << QStringList{"/home/me/.cache/a"} << int(C::Partial) << int(C::Off);
    QTest::newRow("all") << QStringList{"/home/me/.cache/a", "/home/me/.cache/b",
                                        "/home/me/.cache/shared"}
                         << int(C::On) << int(C::Off);
    QTest::newRow("others only") << QStringList{"/home/me/archive"} << int(C::Off) << int(C::Off);
  }
  void checkBoxStates() {
    QFETCH(QStringList, ticked);
    QFETCH(int, caches);
    QFETCH(int, empty);
    SweepSelection s;
    for (const QString& p : ticked) s.setItem(p, true);
    const Sweep sweep = sample();
    QCOMPARE(int(s.check(sweep.categories[0])), caches);
    QCOMPARE(int(s.check(sweep.categories[4])), empty);
  }

  // Ticking a category ticks its items, unticking removes them all; Select Safe Items keeps
  // only the safe categories' items; the info category is never selectable, an unknown safety is.
  void categoriesAndSafeItems() {
    const Sweep sweep = sample();
    SweepSelection s;
    s.setCategory(sweep.categories[1], true);  // review
    s.setItem(QStringLiteral("/home/me/.cache/a"), true);
    s.setCategory(sweep.categories[0], true);
    QCOMPARE(s.check(sweep.categories[0]), SweepSelection::Check::On);
    s.setCategory(sweep.categories[0], false);
    QCOMPARE(s.paths(), (QSet<QString>{"/home/me/archive"}));
    s.selectSafe(sweep);
    QCOMPARE(s.paths(),
             (QSet<QString>{"/home/me/.cache/a", "/home/me/.cache/b", "/home/me/.cache/shared"}));
    QVERIFY(!SweepSelection::selectable(sweep.categories[3]));
    QVERIFY(SweepSelection::selectable(sweep.categories[2]));
    s.clear();
    QVERIFY(s.isEmpty());
  }

  // Bytes count every listed occurrence (twice for a path in two categories, the info category
  // too); a ticked path gone from the sweep counts in n but neither moves nor adds bytes; the
  // paths to move leave info items out and come in plain string order.
  void bytesAndPathsToMove() {
    const Sweep sweep = sample();
    SweepSelection s;
    for (const char* p : {"/home/me/.cache/shared", "/home/me/.cache/b", "/home/me/.cache/a",
                          "/home/me/.local/share/Trash", "/home/me/gone"})
      s.setItem(QString::fromLatin1(p), true);
    QCOMPARE(s.count(), 5);
    QCOMPARE(s.selectedBytes(sweep), qint64(2000 + 1000 + 100 + 100 + 7000));
    QCOMPARE(s.pathsToMove(sweep),
             (QStringList{"/home/me/.cache/a", "/home/me/.cache/b", "/home/me/.cache/shared"}));
    QCOMPARE(s.selectedBytes(std::nullopt), qint64(0));
    QVERIFY(s.pathsToMove(std::nullopt).isEmpty());
    QCOMPARE(SweepSelection::foundBytes(sweep), qint64(3100 + 5000 + 100));
  }

  void displayPaths_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("shown");
    QTest::newRow("inside") << "/home/me/.cache/x"
                            << "/home/me"
                            << "~/.cache/x";
    QTest::newRow("the home itself") << "/home/me"
                                     << "/home/me"
                                     << "/home/me";
    QTest::newRow("same start, no slash") << "/home/meow/x"
                                          << "/home/me"
                                          << "/home/meow/x";
    QTest::newRow("elsewhere") << "/var/cache/x"
                               << "/home/me"
                               << "/var/cache/x";
    QTest::newRow("no home known") << "/x/y"
                                   << ""
                                   << "/x/y";
  }
  void displayPaths() {
    QFETCH(QString, path);
    QFETCH(QString, home);
    QFETCH(QString, shown);
    QCOMPARE(SweepSelection::displayPath(path, home), shown);
  }

  void texts() {
    QCOMPARE(SweepSelection::moveButtonText(0, 0), QStringLiteral("Move to Trash"));
    QCOMPARE(SweepSelection::moveButtonText(2, 1500), QStringLiteral("Move 1.5 kB to Trash"));
    QCOMPARE(SweepSelection::confirmTitle(1, 1500),
             QStringLiteral("Move 1 item (1.5 kB) to the Trash?"));
    QCOMPARE(SweepSelection::confirmTitle(3, 2000000),
             QStringLiteral("Move 3 items (2.0 MB) to the Trash?"));
    QCOMPARE(SweepSelection::doneText(1, 1500),
             QStringLiteral("Moved 1 item (1.5 kB) to the Trash."));
    QCOMPARE(SweepSelection::doneText(0, 0),
             QStringLiteral("Moved 0 items (0 bytes) to the Trash."));
    QVERIFY(SweepSelection::confirmMessage(true, QString())
                .startsWith(QStringLiteral("They go to the Trash, where you can put them back")));
    QCOMPARE(SweepSelection::confirmMessage(false, QStringLiteral("Build box")),
             QStringLiteral("They go to the Trash on Build box (~/.Trash on a Mac). Space is "
                            "freed when that Trash is emptied."));
    QCOMPARE(SweepSelection::badgeText(QStringLiteral("safe")), QStringLiteral("Safe to clear"));
    QCOMPARE(SweepSelection::badgeText(QStringLiteral("review")), QStringLiteral("Review first"));
    QCOMPARE(SweepSelection::badgeText(QStringLiteral("info")), QStringLiteral("Info"));
    QCOMPARE(SweepSelection::badgeText(QStringLiteral("later")), QStringLiteral("Info"));
  }
};

QTEST_GUILESS_MAIN(SweepSelectionTest)
#include "SweepSelectionTest.moc"
