// The help window's widgets: the page drawn from its blocks, the copy button, the sidebar and
// Back/Forward, links inside the page, on a small help folder written by the test.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "Views/Help/HelpView.h"
#include "Views/Help/MarkdownBlocks.h"
#include "Views/Help/MarkdownView.h"

using namespace vfsapp;

namespace {

// The file closes when this returns, so the bytes are on disk before a library reads them. A
// failed QVERIFY marks the test as failed but leaves only this helper, not its caller.
void write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

QStringList texts(const QList<QLabel*>& labels) {
  QStringList out;
  for (QLabel* label : labels) out << label->text();
  return out;
}

}  // namespace

// The slots share one folder, filled once by initTestCase, which Qt Test runs first. Each test
// builds its own library and view or its own code block, so no selection or history carries over
// from one to the next.
class HelpViewTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;

 private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    // The second page has no "desc" on purpose: sidebarBackAndForward relies on it to see the
    // description label left out.
    write(m_dir.path() + "/manifest.json", R"({"sections": [
      {"title": "Start", "pages": [{"slug": "first", "title": "First", "desc": "The beginning"},
                                  {"slug": "second", "title": "Second"}]}]})");
    // Each piece is an edge case that pageIsDrawnFromItsBlocks looks for: list numbers that skip,
    // a kind with a capital, empty title brackets, and a row of three cells under two headings.
    // The link to /docs/second serves linksInThePageGoThroughTheNavigator.
    write(
        m_dir.path() + "/first.md",
        "# Welcome\n\nSee [the second page](/docs/second) or [the web](https://example.com/x).\n\n"
        "3. three\n7. seven\n9. nine\n\n"
        ":::Tip\nA capital kind.\n:::\n\n:::note[]\nNo title.\n:::\n\n"
        "| a | b |\n|---|---|\n| 1 | 2 | 3 |\n\n```sh\nvantrelfs ls local:/tmp\n```\n");
    write(m_dir.path() + "/second.md", "Second page.\n");
  }

  void pageIsDrawnFromItsBlocks() {
    HelpLibrary library(m_dir.path());
    HelpView view(library);
    QWidget* reader = view.reader();
    QCOMPARE(reader->findChild<QLabel*>("pageTitle")->text(), QString("First"));
    QCOMPARE(reader->findChild<QLabel*>("pageDescription")->text(), QString("The beginning"));
    // Ordered lists count from one whatever the page wrote.
    const QStringList labels = texts(reader->findChildren<QLabel*>());
    QVERIFY(labels.contains("1.") && labels.contains("2.") && labels.contains("3."));
    // The page itself writes "3.", so finding that marker proves little; the missing "7." shows
    // that the written numbers are dropped.
    QVERIFY(!labels.contains("7."));
    // "Tip" with a capital is no tip: the accent's symbol; an empty title shows only the symbol.
    const QList<AsideBlock*> asides = reader->findChildren<AsideBlock*>();
    QCOMPARE(asides.size(), 2);
    QCOMPARE(AsideBlock::symbol("Tip"), QString("info.circle"));
    QCOMPARE(AsideBlock::symbol("tip"), QString("lightbulb"));
    QCOMPARE(AsideBlock::symbol("danger"), QString("hand.raised"));
    // Without brackets an aside still gets a title, while the empty brackets of "note[]" remove
    // it.
    QVERIFY(asides.at(0)->findChild<QLabel*>("asideTitle"));
    QVERIFY(!asides.at(1)->findChild<QLabel*>("asideTitle"));
    QVERIFY(asides.at(1)->findChild<QLabel*>("asideSymbol"));
    // A row longer than the header widens the grid.
    QCOMPARE(reader->findChild<TableBlock*>()->columns(), 3);
    // Only code can be selected.
    for (QLabel* label : reader->findChildren<QLabel*>()) {
      const bool selectable = label->textInteractionFlags() & Qt::TextSelectableByMouse;
      // Compared for equality, so it fails both when the code can't be selected and when another
      // label can. This works because the page has a single code block, the one findChild returns.
      QCOMPARE(selectable, label == reader->findChild<CodeBlock*>()->textLabel());
    }
  }

  void copyButtonPutsTheCodeOnTheClipboard() {
    CodeBlock block("line one\n  line two");
    block.show();
    // A known text goes in first, so the later comparison can't pass on something left on the
    // clipboard.
    QApplication::clipboard()->setText("before");
    block.copyButton()->click();
    // The line break and the two leading spaces must survive, as code is copied verbatim.
    QCOMPARE(QApplication::clipboard()->text(), QString("line one\n  line two"));
    QVERIFY(block.copied());
    QCOMPARE(block.copyButton()->toolTip(), QString("Copy"));
    // The mark lasts 1.2 s, so this polls while the event loop runs; the macro's default limit of
    // five seconds leaves ample room.
    QTRY_VERIFY(!block.copied());  // the mark goes again by itself
  }

  void longCodeLinesScrollInsideTheirBlock() {
    // One word of 400 letters offers no place to wrap, so the line has to run past the block's 300
    // pixels.
    CodeBlock block(QString(400, 'x'));
    block.resize(300, 100);
    block.show();
    QVERIFY(block.textLabel()->sizeHint().width() > 300);
    QVERIFY(block.minimumSizeHint().width() < 300);  // the page doesn't widen
    // Polled because the scroll bar gets its range from the layout, which may settle only after
    // show() returns.
    QTRY_VERIFY(block.findChild<QScrollArea*>()->horizontalScrollBar()->maximum() > 0);
  }

  void sidebarBackAndForward() {
    HelpLibrary library(m_dir.path());
    HelpView view(library);
    QList<QTreeWidgetItem*> selected = view.sidebar()->selectedItems();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first()->text(0), QString("First"));
    // The page chosen at the start is no step to go back from.
    QVERIFY(!view.backButton()->isEnabled() && !view.forwardButton()->isEnabled());

    view.sidebar()->setCurrentItem(
        view.sidebar()->topLevelItem(0)->child(1));  // a click on "Second"
    QCOMPARE(view.navigator().selection(), std::optional<QString>("second"));
    QCOMPARE(view.reader()->findChild<QLabel*>("pageTitle")->text(), QString("Second"));
    QVERIFY(!view.reader()->findChild<QLabel*>("pageDescription"));  // no description, no line
    QVERIFY(view.backButton()->isEnabled());

    view.backButton()->click();
    QCOMPARE(view.reader()->findChild<QLabel*>("pageTitle")->text(), QString("First"));
    QCOMPARE(view.sidebar()->selectedItems().first()->text(0), QString("First"));
    QVERIFY(view.forwardButton()->isEnabled());
    // Going back moves the position within the history and keeps the later entry, which is what
    // Forward needs.
    QCOMPARE(view.navigator().history(), (QStringList{"first", "second"}));

    view.searchField()->setText("zebra");  // nothing matches: the reader keeps its page
    QCOMPARE(view.sidebar()->topLevelItemCount(), 0);
    QCOMPARE(view.reader()->findChild<QLabel*>("pageTitle")->text(), QString("First"));
    // The rows have to return before the next step, since clearSelection() on an empty tree would
    // have nothing to deselect.
    view.searchField()->clear();

    view.sidebar()->clearSelection();  // deselected: the empty state
    // The reader is asked for again after each step instead of being kept in a variable, as the
    // widget it returns here is the empty state itself.
    QVERIFY(view.reader()->objectName() == "emptyState");
  }

  void linksInThePageGoThroughTheNavigator() {
    HelpLibrary library(m_dir.path());
    HelpView view(library);
    view.show();
    QLabel* paragraph = nullptr;
    for (QLabel* label : view.reader()->findChildren<QLabel*>())
      if (label->text().contains("the second page")) paragraph = label;
    // Stops the test here if no label matched, before the pointer is used.
    QVERIFY(paragraph);
    // Emitting on the label itself takes the whole route: label, page view, then the navigator.
    emit paragraph->linkActivated("/docs/second");  // what a click on the link sends
    QCOMPARE(view.navigator().selection(), std::optional<QString>("second"));
    // The selection must change at once, while the title is polled, which lets the reader redraw
    // after the signal has returned.
    QTRY_COMPARE(view.reader()->findChild<QLabel*>("pageTitle")->text(), QString("Second"));
  }
};

// Supplies a main() with a QApplication, which the widgets and the clipboard need.
QTEST_MAIN(HelpViewTest)
#include "HelpViewTest.moc"
