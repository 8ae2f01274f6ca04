// Names from outside in the browser's dialogs, against the real engine on a folder of this
// computer: a name that looks like markup is shown as written and keeps every dialog its own
// size; a name with a right-to-left override shows the override ("<U+202E>") where the browser
// asks to delete or move it, so "invoice\u202etxt.exe" can't pass as "invoiceexe.txt".
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTableView>
#include <QTest>

#include "App/AppState.h"
#include "Browser/BrowserState.h"
#include "Browser/Places.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Browser/MoveConfirmSheet.h"
#include "Views/Widgets/TextPrompt.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

const QString kMarkup = QStringLiteral("<img width=32000 height=32000 src=q>.txt");
const QString kOverride = QStringLiteral("invoice\u202etxt.exe");

ConnectionItem thisComputer() {
  ConnectionItem c;
  c.id = QStringLiteral("local");
  c.name = QStringLiteral("This Computer");
  c.source = QStringLiteral("local");
  c.supported = true;
  return c;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

bool small(const QWidget* w) {
  const QSize hint = w->sizeHint().expandedTo(w->minimumSizeHint());
  return w->width() < 1200 && w->height() < 800 && hint.width() < 1200 && hint.height() < 800;
}

QString sizeOf(const QWidget* w) {
  return QStringLiteral("%1×%2 (hint %3×%4)")
      .arg(w->width())
      .arg(w->height())
      .arg(w->sizeHint().width())
      .arg(w->sizeHint().height());
}

// The message box on screen, when one is (closed ones may linger until deleted).
QMessageBox* shownBox(const QWidget& view) {
  for (QMessageBox* box : view.findChildren<QMessageBox*>())
    if (box->isVisible()) return box;
  return nullptr;
}

// The labels of a widget whose text contains `text`, all shown as plain text.
int plainLabelsWith(const QWidget* w, const QString& text) {
  int found = 0;
  for (const QLabel* label : w->findChildren<QLabel*>())
    if (label->text().contains(text)) {
      if (label->textFormat() != Qt::PlainText) return -1;
      ++found;
    }
  return found;
}

}  // namespace

class OutsideNamesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  void dialogsShowNamesAsWritten() {
    RealEngine engine;
    QTemporaryDir dir;
    writeFile(dir.filePath(kMarkup), "hi");
    writeFile(dir.filePath(kOverride), "MZ");
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Archive")));
    Places::setStart(dir.path(), QStringLiteral("local"));
    TestState t;
    BrowserView view(*t.state, thisComputer(), BrowserAreas{});
    view.resize(900, 600);
    view.show();
    BrowserState& s = view.state();
    QTRY_VERIFY_WITH_TIMEOUT(s.listing() && !s.loading() && s.entries().size() == 3, 60000);
    auto* table = qobject_cast<QTableView*>(view.contentView());
    QVERIFY(table);
    auto rowOf = [&](const QString& name) {
      for (int i = 0; i < s.entries().size(); ++i)
        if (s.entries()[i].name == name) return i;
      return -1;
    };

    // Delete asks with the name as written and the override shown.
    table->setFocus();
    table->selectRow(rowOf(kOverride));
    QCOMPARE(s.selectedEntries().size(), 1);
    QTest::keyClick(table, Qt::Key_Delete);
    QMessageBox* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = shownBox(view)), 30000);
    const QString title = QStringLiteral("Delete \u201Cinvoice<U+202E>txt.exe\u201D?");
    QCOMPARE(box->text(), title);
    QCOMPARE(plainLabelsWith(box, title), 1);
    QVERIFY2(small(box), qPrintable(sizeOf(box)));
    box->reject();
    QTRY_VERIFY_WITH_TIMEOUT(!shownBox(view), 30000);
    QVERIFY(QFile::exists(dir.filePath(kOverride)));

    // The rename prompt's title.
    const Entry markup = s.entries()[rowOf(kMarkup)];
    s.sheets().setRenameTo(markup.name);
    s.sheets().setRenaming(markup);
    TextPrompt* prompt = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((prompt = view.findChild<TextPrompt*>()) && prompt->isVisible(),
                             30000);
    QCOMPARE(plainLabelsWith(prompt, kMarkup), 1);
    QVERIFY2(small(prompt), qPrintable(sizeOf(prompt)));
    prompt->reject();

    // The move confirmation of the item with the override.
    PendingMove move;
    move.paths = {dir.filePath(kOverride)};
    move.destination = dir.filePath(QStringLiteral("Archive"));
    move.known = {s.entries()[rowOf(kOverride)]};
    MoveConfirmSheet sheet(*t.state, thisComputer(), move, [] {});
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QCOMPARE(plainLabelsWith(&sheet, QStringLiteral("invoice<U+202E>txt.exe")), 1);
    QCOMPARE(plainLabelsWith(&sheet, kOverride), 0);
    QVERIFY2(small(&sheet), qPrintable(sizeOf(&sheet)));
  }
};

QTEST_MAIN(OutsideNamesTest)
#include "OutsideNamesTest.moc"
