// The copy button as a user presses it: the clipboard then holds the text as a plain string;
// a secret also carries the hint that keeps it out of clipboard managers' history, other texts
// don't; what was on the clipboard before is gone.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include "Views/Widgets/CopyButton.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

class CopyButtonTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  void copies_data() {
    QTest::addColumn<bool>("secret");
    QTest::newRow("an id") << false;
    QTest::newRow("a secret") << true;
  }
  void copies() {
    QFETCH(bool, secret);
    auto* before = new QMimeData;
    before->setHtml(QStringLiteral("<b>old</b>"));
    QGuiApplication::clipboard()->setMimeData(before);

    int asked = 0;
    CopyButton button(
        [&asked] {
          ++asked;
          return QStringLiteral("wJalrXUtnFEMI/K7MDENG");
        },
        secret);
    button.show();
    QCOMPARE(asked, 0);  // the text is asked for only when pressed
    QSignalSpy copied(&button, &CopyButton::copied);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(copied.size(), 1);
    QCOMPARE(asked, 1);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->text(), QStringLiteral("wJalrXUtnFEMI/K7MDENG"));
    QVERIFY(!data->hasHtml());
    QCOMPARE(data->hasFormat(QStringLiteral("x-kde-passwordManagerHint")), secret);
    if (secret)
      QCOMPARE(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
  }
};

QTEST_MAIN(CopyButtonTest)
#include "CopyButtonTest.moc"
