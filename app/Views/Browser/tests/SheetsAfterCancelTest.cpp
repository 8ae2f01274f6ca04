// A sheet the user cancelled can be asked for again at once: the Delete key, Cancel, the Delete
// key again shows the confirmation again (the cancelled one is closed but not yet deleted when
// the second key press comes), and the file is still there. Against the real engine on a folder
// of this computer.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "Browser/BrowserState.h"
#include "Browser/Places.h"
#include "Views/Browser/BrowserView.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"
#include "testsupport/ViewTestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// The message box on screen, when one is (closed ones may linger until deleted).
QMessageBox* shownBox(const QWidget& view) {
  for (QMessageBox* box : view.findChildren<QMessageBox*>())
    if (box->isVisible()) return box;
  return nullptr;
}

QAbstractButton* buttonOf(QMessageBox* box, const QString& text) {
  for (QAbstractButton* b : box->buttons())
    if (b->text() == text) return b;
  return nullptr;
}

}  // namespace

class SheetsAfterCancelTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  void deleteAgainAfterCancel() {
    RealEngine engine;
    QTemporaryDir dir;
    {
      QFile f(dir.filePath(QStringLiteral("report.txt")));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("hi");
    }
    Places::setStart(dir.path(), QStringLiteral("local"));
    BrowserParts t;
    BrowserView view(t.services(), thisComputer(), BrowserAreas{});
    view.resize(900, 600);
    view.show();
    BrowserState& s = view.state();
    QTRY_VERIFY_WITH_TIMEOUT(s.listing() && !s.loading() && s.entries().size() == 1, 60000);
    auto* table = qobject_cast<QTableView*>(view.contentView());
    QVERIFY(table);
    table->setFocus();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(0, 0)).center());
    QCOMPARE(s.selectedEntries().size(), 1);

    for (int round = 1; round <= 3; ++round) {
      QTest::keyClick(table, Qt::Key_Delete);
      QMessageBox* box = nullptr;
      QTRY_VERIFY2_WITH_TIMEOUT(
          (box = shownBox(view)),
          qPrintable(QStringLiteral("no confirmation in round %1").arg(round)), 30000);
      QAbstractButton* cancel = buttonOf(box, QStringLiteral("Cancel"));
      QVERIFY(cancel);
      // Cancel, and the next Delete key press right after it, before the closed box is gone.
      QTest::mouseClick(cancel, Qt::LeftButton);
      QVERIFY(!box->isVisible());
    }
    QTRY_VERIFY(!shownBox(view));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("report.txt"))));
  }
};

QTEST_MAIN(SheetsAfterCancelTest)
#include "SheetsAfterCancelTest.moc"
