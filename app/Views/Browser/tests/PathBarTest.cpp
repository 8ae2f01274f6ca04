// The path bar as the window's width changes: while the whole row fits, every crumb (the
// connection's name too) shows its title whole; when it doesn't, the crumbs before the folder
// shown give way first and that folder's name is the last to be cut; the crumbs never run under
// the status line.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "Browser/BrowserState.h"
#include "Browser/Places.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Browser/PathBar.h"
#include "Views/Browser/tests/VirtualDisplay.h"
#include "Views/Shell/Areas.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"
#include "testsupport/ViewTestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

QList<CrumbButton*> allCrumbs(PathBar* bar) {
  QList<CrumbButton*> out{static_cast<CrumbButton*>(bar->rootButton())};
  for (QToolButton* b : bar->crumbButtons()) out << static_cast<CrumbButton*>(b);
  return out;
}

bool cut(const CrumbButton* b) { return b->shownText() != b->text(); }

// Cut as far as it goes: the first letter and "…" (or whole when that is no shorter).
bool leastShown(const CrumbButton* b) {
  return b->shownText() == b->text() ||
         b->shownText() == b->text().left(1) + QStringLiteral("\u2026") ||
         b->shownText() == QStringLiteral("\u2026");
}

}  // namespace

class PathBarTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    pinEnvironment();
    QVERIFY2(qgetenv("QT_QPA_PLATFORM") == "xcb", "the virtual display didn't start");
  }

  void crumbsAreCutOnlyWhenTheRowDoesNotFit_data() {
    // How much narrower than the whole row the bar is made (negative: wider).
    QTest::addColumn<int>("shortBy");
    QTest::newRow("wider by 300") << -300;
    QTest::newRow("wider by 1") << -1;
    QTest::newRow("exactly") << 0;
    QTest::newRow("narrower by 30") << 30;
    QTest::newRow("narrower by 150") << 150;
    QTest::newRow("narrower by 400") << 400;
    QTest::newRow("narrower by 700") << 700;
  }

  void crumbsAreCutOnlyWhenTheRowDoesNotFit() {
    QFETCH(int, shortBy);
    RealEngine engine;
    QTemporaryDir dir;
    const QString deep =
        dir.filePath(QStringLiteral("Pictures/Holiday 2026/Harbour Walk/Sailing Boats/Evening"));
    QVERIFY(QDir().mkpath(deep));
    writeFile(deep + QStringLiteral("/boat.jpg"));
    BrowserParts t;
    Places::setStart(deep, QStringLiteral("local"));
    BrowserView view(t.services(), thisComputer(), applicationAreas());
    view.resize(1500, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(
        QTest::qWaitFor([&] { return view.state().listing() && !view.state().loading(); }, 60000));
    auto* bar = view.findChild<PathBar*>();
    QVERIFY(bar);
    QTRY_VERIFY(bar->statusLabel()->isVisible());
    QCOMPARE(bar->crumbButtons().last()->text(), QStringLiteral("Evening"));

    const int whole = bar->sizeHint().width();
    const int target = whole - shortBy;
    const int wanted = view.width() + target - bar->width();
    view.resize(wanted, view.height());
    // A window narrower than its layout's minimum stays at that minimum.
    QTRY_COMPARE(view.width(), qMax(wanted, view.minimumWidth()));
    QTRY_COMPARE(bar->width(), target + view.width() - wanted);
    QApplication::processEvents();
    const bool fits = bar->width() >= whole;
    QVERIFY(fits || shortBy > 0);

    const QList<CrumbButton*> crumbs = allCrumbs(bar);
    const CrumbButton* current = crumbs.last();
    const QList<CrumbButton*> others = crumbs.mid(0, crumbs.size() - 1);
    if (fits) {
      for (const CrumbButton* b : crumbs) QCOMPARE(b->shownText(), b->text());
    } else {
      QVERIFY2(std::any_of(crumbs.begin(), crumbs.end(), cut), "a row too wide cuts something");
      // The folder shown is cut only once every other crumb is as short as it gets.
      if (cut(current))
        for (const CrumbButton* b : others) QVERIFY2(leastShown(b), qPrintable(b->shownText()));
      // The widest others give way first: a crumb cut is never narrower than a whole one.
      for (const CrumbButton* a : others)
        for (const CrumbButton* b : others)
          if (cut(a) && !cut(b) && !leastShown(a)) QVERIFY(a->width() >= b->width());
    }
    for (const CrumbButton* b : crumbs) {
      QVERIFY(b->fontMetrics().horizontalAdvance(b->shownText()) <= b->width());
      // Cut crumbs keep their whole title for the tooltip and the accessible name.
      QVERIFY(!b->text().isEmpty() && !b->toolTip().isEmpty());
    }
    // The crumbs stay left of the status line (while there is room for them at all).
    if (bar->width() > bar->minimumSizeHint().width()) {
      const QPoint end = current->mapTo(bar, QPoint(current->width(), 0));
      QVERIFY2(end.x() <= bar->statusLabel()->mapTo(bar, QPoint(0, 0)).x(),
               qPrintable(QString::number(end.x())));
    }
  }
};

VIRTUAL_DISPLAY_MAIN(PathBarTest, 1920, 1080)
#include "PathBarTest.moc"
