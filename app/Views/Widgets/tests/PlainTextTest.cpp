// Outside text on screen: a name that looks like markup stays a line of text, "&" stays in menu
// texts, and the characters that change how a name reads are shown in the dialogs that act on it.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QtTest>

#include "Views/Widgets/PlainText.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {
// Read as rich text this is an image 32000 px wide, read as plain text a short line, so a widget's
// size tells which way it took the name.
const QString kMarkupName = QStringLiteral("<img width=32000 height=32000 src=q>.txt");
}

class PlainTextTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  void labelsShowMarkupAsText() {
    // The control case: QLabel guesses the format by default and takes this name for markup. If it
    // didn't, the size limits below would prove nothing.
    QLabel guessing(kMarkupName);  // what a label does on its own
    QVERIFY(guessing.sizeHint().width() >= 32000);

    std::unique_ptr<QLabel> label(plainLabel(kMarkupName));
    QCOMPARE(label->text(), kMarkupName);
    QVERIFY(label->sizeHint().width() < 1000);
    QVERIFY(label->sizeHint().height() < 100);

    QLabel later;
    // plainText hands back the label it was given, and the format it sets must also hold for text
    // that arrives afterwards.
    plainText(&later)->setText(kMarkupName);
    QVERIFY(later.sizeHint().width() < 1000);
  }

  void messageBoxesShowMarkupAsText() {
    QMessageBox box(QMessageBox::Warning, kMarkupName, kMarkupName, QMessageBox::Cancel);
    box.setInformativeText(kMarkupName);
    plainText(&box);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(box.width() < 1500);
    QVERIFY(box.height() < 600);
    // The box builds its labels itself, so they are found by type; those without text are skipped,
    // as they have nothing to misread.
    for (auto* label : box.findChildren<QLabel*>())
      if (!label->text().isEmpty()) QCOMPARE(label->textFormat(), Qt::PlainText);
  }

  void menuTextsKeepAmpersands() {
    // QAction derives iconText from its text by stripping mnemonic ampersands. Getting the
    // original back shows that menuText escaped the "&"; a bare one would be lost.
    QAction action(menuText(QStringLiteral("Change Icon & Color…")));
    QCOMPARE(action.iconText(), QStringLiteral("Change Icon & Color…"));
    QAction group(menuText(QStringLiteral("R&D")));
    QCOMPARE(group.iconText(), QStringLiteral("R&D"));
  }

  void visibleNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QStringLiteral("report.pdf") << QStringLiteral("report.pdf");
    QTest::newRow("right-to-left override")
        << QStringLiteral("invoice\u202etxt.exe") << QStringLiteral("invoice<U+202E>txt.exe");
    QTest::newRow("isolate and mark")
        << QStringLiteral("a\u2067b\u200f") << QStringLiteral("a<U+2067>b<U+200F>");
    QTest::newRow("line break") << QStringLiteral("a\nvictim") << QStringLiteral("a<U+000A>victim");
    // The family emoji is joined by U+200D, an invisible format character, so replacing all such
    // characters would fail this row. Right-to-left letters stay as well; only the controls in the
    // rows above are spelled out.
    QTest::newRow("other scripts and emoji stay")
        << QStringLiteral("שלום 👩‍👩‍👧.txt")
        << QStringLiteral("שלום 👩‍👩‍👧.txt");
  }
  void visibleNames() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(visibleName(name), shown);
  }
};

QTEST_MAIN(PlainTextTest)
#include "PlainTextTest.moc"
