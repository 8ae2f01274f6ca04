// The usage bar's colour rule and fill, and what it draws.
#include <QApplication>
#include <QImage>
#include <QTest>
#include <cmath>

#include "Views/Widgets/ErrorText.h"
#include "Views/Widgets/UsageBar.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

class UsageBarTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { vfsapp::test::pinEnvironment(); }

  void rule_data() {
    QTest::addColumn<double>("fraction");
    // The level travels as an int, so the enum needs no registration as a Qt metatype.
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("filled");
    using L = UsageBar::Level;
    QTest::newRow("half") << 0.5 << int(L::Accent) << 0.5;
    QTest::newRow("0.75 accent") << 0.75 << int(L::Accent) << 0.75;
    // The upper limit of orange is inclusive: 0.9 is still orange and 0.9001 is red.
    QTest::newRow("0.9 orange") << 0.9 << int(L::Orange) << 0.9;
    QTest::newRow("0.9001 red") << 0.9001 << int(L::Red) << 0.9001;
    QTest::newRow("1.3 full red") << 1.3 << int(L::Red) << 1.0;
    QTest::newRow("-0.2 empty") << -0.2 << int(L::Accent) << 0.0;
    // Comparisons with NaN are false, so a plain clamp could let it through; it has to come out as
    // an empty bar.
    QTest::newRow("NaN empty") << std::nan("") << int(L::Accent) << 0.0;
  }
  void rule() {
    QFETCH(double, fraction);
    QFETCH(int, level);
    QFETCH(double, filled);
    QCOMPARE(int(UsageBar::level(fraction)), level);
    QCOMPARE(UsageBar::filled(fraction), filled);
  }

  // Drawn: a full red bar reaches the trailing end; an empty one leaves only the faint track.
  void drawing() {
    // Renders the bar without showing it and samples 6 pixels from its right end at half height,
    // at x = 194 of 200, clear of the very edge. Only a nearly full bar colours that point.
    auto trailing = [](double fraction) {
      UsageBar bar(fraction);
      bar.resize(200, 10);
      const QImage image = bar.grab().toImage();
      return image.pixelColor(image.width() - 6, image.height() / 2);
    };
    const QColor red = trailing(1.3);
    QCOMPARE(red.red(), ErrorText::color().red());
    QCOMPARE(red.green(), ErrorText::color().green());
    QVERIFY(trailing(-0.2) != red);
    // Both count as empty, so both show the bare track there.
    QCOMPARE(trailing(-0.2), trailing(std::nan("")));
  }
};

QTEST_MAIN(UsageBarTest)
#include "UsageBarTest.moc"
