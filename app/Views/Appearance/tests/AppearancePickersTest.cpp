// The accent and icon pickers: a chip or tile click writes the preference and marks the choice
// (one chosen at most; a stored value that names no option marks none), the chips carry their
// help texts and accessible names, and the icon tile applies the option (the window icon shows
// the chosen file).
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "Platform/Preferences.h"
#include "Stores/AccentStore.h"
#include "Views/Appearance/AccentPicker.h"
#include "Views/Appearance/AppIconPicker.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

class AppearancePickersTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir m_icons;

 private slots:
  void initTestCase() {
    test::pinEnvironment();
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");  // no bus here: the signal is simply not sent
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    QVERIFY(image.save(m_icons.filePath(QStringLiteral("Grape.png"))));
    QVERIFY(image.save(m_icons.filePath(QStringLiteral("Grape-Dark.png"))));
    AppIconOption::setIconFolder(m_icons.path());
  }

  void accentChips() {
    Preferences::setText(QStringLiteral("accentColor"), QStringLiteral("system"));
    AccentStore::resetShared();
    AccentPicker picker(AccentStore::shared());
    picker.show();
    QVERIFY(picker.chip(QStringLiteral("system"))->isChecked());
    QCOMPARE(picker.chip(QStringLiteral("system"))->toolTip(),
             QStringLiteral("System (your desktop's accent color)"));
    QCOMPARE(picker.chip(QStringLiteral("system"))->accessibleName(), QStringLiteral("System"));
    QCOMPARE(picker.chip(QStringLiteral("teal"))->toolTip(), QStringLiteral("Teal"));
    AccentChip* teal = picker.chip(QStringLiteral("teal"));
    QTest::mouseClick(teal, Qt::LeftButton, {}, teal->rect().center());
    QCOMPARE(AccentStore::shared().choice(), QStringLiteral("teal"));
    QCOMPARE(Preferences::text(QStringLiteral("accentColor")), QStringLiteral("teal"));
    QVERIFY(teal->isChecked());
    QVERIFY(!picker.chip(QStringLiteral("system"))->isChecked());
    // Clicking the chosen chip keeps it chosen.
    QTest::mouseClick(teal, Qt::LeftButton, {}, teal->rect().center());
    QVERIFY(teal->isChecked());
    // A corner outside the circle isn't the chip.
    AccentChip* berry = picker.chip(QStringLiteral("berry"));
    QTest::mouseClick(berry, Qt::LeftButton, {}, QPoint(1, 1));  // (0, 0) would mean the centre
    QCOMPARE(AccentStore::shared().choice(), QStringLiteral("teal"));
    // Keyboard: space picks the focused chip.
    berry->setFocus();
    QTest::keyClick(berry, Qt::Key_Space);
    QCOMPARE(AccentStore::shared().choice(), QStringLiteral("berry"));
    int checked = 0;
    for (const AccentChoice& c : AccentChoice::all())
      checked += picker.chip(c.id())->isChecked() ? 1 : 0;
    QCOMPARE(checked, 1);
  }

  void iconTiles() {
    Preferences::setText(QStringLiteral("appIcon"), QStringLiteral("Teal"));  // names no option
    AppIconPicker picker;
    picker.show();
    for (const AppIconOption& o : AppIconOption::all()) QVERIFY(!picker.tile(o.id())->isChecked());
    QVERIFY(picker.tile(QStringLiteral("grape"))->hasPicture());
    QVERIFY(!picker.tile(QStringLiteral("kiwi"))->hasPicture());  // no file: the plain square
    QCOMPARE(picker.tile(QStringLiteral("grape"))->accessibleName(), QStringLiteral("Grape"));
    QTest::mouseClick(picker.tile(QStringLiteral("grape")), Qt::LeftButton);
    QCOMPARE(Preferences::text(QStringLiteral("appIcon")), QStringLiteral("grape"));
    QCOMPARE(picker.chosen(), QStringLiteral("grape"));
    QVERIFY(picker.tile(QStringLiteral("grape"))->isChecked());
    QCOMPARE(QGuiApplication::windowIcon().pixmap(16).toImage().pixel(8, 8),
             QColor(Qt::magenta).rgb());
    QTest::mouseClick(picker.tile(QStringLiteral("orange")), Qt::LeftButton);
    QCOMPARE(Preferences::text(QStringLiteral("appIcon")), QStringLiteral("orange"));
    QVERIFY(picker.tile(QStringLiteral("orange"))->isChecked());
    QVERIFY(!picker.tile(QStringLiteral("grape"))->isChecked());
  }
};

QTEST_MAIN(AppearancePickersTest)
#include "AppearancePickersTest.moc"
