// The preview panel and hostile files: text that isn't UTF-8 or holds NUL bytes, one very long
// line, a long PDF and a name that looks like markup. The panel stays a window of its own size
// and never lays out more than a screenful at once (how long that takes is measured in
// bench/preview_bench.cpp, not here).
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

#include "Actions/PreviewContent.h"
#include "Actions/PreviewSession.h"
#include "Views/Actions/PreviewPanel.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

Entry entryAt(const QTemporaryDir& dir, const QString& name) {
  Entry e;
  e.name = name;
  e.path = dir.filePath(name);
  return e;
}

// The longest paragraph of the text view.
int longestBlock(QPlainTextEdit* text) {
  int longest = 0;
  for (QTextBlock b = text->document()->begin(); b.isValid(); b = b.next())
    longest = qMax(longest, b.length() - 1);
  return longest;
}

}  // namespace

class PreviewLimitsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  void textContent_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("invalid UTF-8 reads as U+FFFD")
        << QByteArray("caf\xe9 ok") << int(PreviewContent::Kind::Text)
        << QStringLiteral("caf\uFFFD ok");
    QTest::newRow("valid UTF-8") << QByteArray("caf\xc3\xa9") << int(PreviewContent::Kind::Text)
                                 << QStringLiteral("café");
    QTest::newRow("a NUL byte makes it other")
        << QByteArray("ab\0cd", 5) << int(PreviewContent::Kind::Other) << QString();
    const QByteArray longLine(PreviewContent::kMaxLineChars + 1, 'x');
    QTest::newRow("a line one past the limit is broken")
        << longLine << int(PreviewContent::Kind::Text)
        << QString(PreviewContent::kMaxLineChars, u'x') + QStringLiteral("\nx");
    // A character outside the basic plane right at the limit stays whole.
    QTest::newRow("a surrogate pair isn't split")
        << QByteArray(PreviewContent::kMaxLineChars - 1, 'x') + "\xf0\x9f\x98\x80y"
        << int(PreviewContent::Kind::Text)
        << QString(PreviewContent::kMaxLineChars - 1, u'x') + QStringLiteral("😀\ny");
  }
  void textContent() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("t.txt")), bytes);
    const PreviewContent c = PreviewContent::read(dir.filePath(QStringLiteral("t.txt")), {});
    QCOMPARE(int(c.kind), kind);
    QCOMPARE(c.text, text);
    QCOMPARE(c.linesBroken, text.contains(u'\n'));
  }

  // A file of one 1 MiB line: shown whole, broken into lines the view lays out one screenful at
  // a time, filled in slices, and the panel says the lines are broken. Paging on while it fills
  // in drops the rest.
  void oneVeryLongLine() {
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("line.txt")), QByteArray(PreviewContent::kMaxTextBytes, 'a'));
    write(dir.filePath(QStringLiteral("short.txt")), "short");
    FakeEngine fake({{"methods", Json::object()}});
    StartedEngine client;
    PreviewSession session(client, QStringLiteral("local"));
    PreviewPanel panel(session, [] { return QList<Entry>{}; });
    auto* text = panel.findChild<QPlainTextEdit*>();
    QVERIFY(text);
    session.show(
        {entryAt(dir, QStringLiteral("line.txt")), entryAt(dir, QStringLiteral("short.txt"))});
    QTRY_COMPARE(panel.shownKind(), QStringLiteral("text"));
    QTest::keyClick(&panel, Qt::Key_Right);
    QTRY_COMPARE(text->toPlainText(), QStringLiteral("short"));
    QTRY_VERIFY(!panel.fillingText());
    QCOMPARE(text->toPlainText(), QStringLiteral("short"));

    QTest::keyClick(&panel, Qt::Key_Left);
    QTRY_VERIFY(text->document()->characterCount() > PreviewContent::kMaxLineChars);
    QTRY_VERIFY_WITH_TIMEOUT(!panel.fillingText(), 60000);
    QCOMPARE(text->document()->characterCount() - 1,
             PreviewContent::kMaxTextBytes +
                 (PreviewContent::kMaxTextBytes - 1) / PreviewContent::kMaxLineChars);
    QCOMPARE(longestBlock(text), int(PreviewContent::kMaxLineChars));
    bool noted = false;
    for (auto* label : panel.findChildren<QLabel*>())
      noted |= label->isVisible() && label->text().contains(QStringLiteral("shown broken"));
    QVERIFY(noted);
  }

#ifdef VANTRELFS_HAVE_QTPDF
  // A PDF shows one page at a time; Page Down and the page buttons turn its pages.
  void pdfPageByPage() {
    QTemporaryDir dir;
    {
      QPdfWriter pdf(dir.filePath(QStringLiteral("doc.pdf")));
      QPainter p(&pdf);
      for (int page = 1; page <= 3; ++page) {
        if (page > 1) pdf.newPage();
        p.drawText(QPointF(100, 100), QStringLiteral("page %1").arg(page));
      }
    }
    FakeEngine fake({{"methods", Json::object()}});
    StartedEngine client;
    PreviewSession session(client, QStringLiteral("local"));
    PreviewPanel panel(session, [] { return QList<Entry>{}; });
    session.show({entryAt(dir, QStringLiteral("doc.pdf"))});
    QTRY_COMPARE(panel.shownKind(), QStringLiteral("pdf"));
    auto pageText = [&] {
      for (auto* label : panel.findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("Page "))) return label->text();
      return QString();
    };
    QCOMPARE(pageText(), QStringLiteral("Page 1 of 3"));
    QTRY_COMPARE(panel.drawnPdfPage(), 0);
    QTest::keyClick(&panel, Qt::Key_PageDown);
    QCOMPARE(pageText(), QStringLiteral("Page 2 of 3"));
    QTRY_COMPARE(panel.drawnPdfPage(), 1);
    QToolButton* next = nullptr;
    for (auto* b : panel.findChildren<QToolButton*>())
      if (b->accessibleName() == QStringLiteral("Next Page")) next = b;
    QVERIFY(next);
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(pageText(), QStringLiteral("Page 3 of 3"));
    QTRY_COMPARE(panel.drawnPdfPage(), 2);
    QVERIFY(!next->isEnabled());
    QTest::keyClick(&panel, Qt::Key_PageDown);  // past the last page: nothing
    QCOMPARE(pageText(), QStringLiteral("Page 3 of 3"));
  }
#endif

  // A PDF of many pages opens on a thread of its own: the window's thread keeps handling events
  // (a heartbeat timer on it ticks) while the document loads, then shows its first page. A file
  // that only looks like a PDF shows its icon and kind.
  void longPdfOpensOffTheWindowsThread() {
    QTemporaryDir dir;
    constexpr int kPages = 20000;
    {
      QPdfWriter pdf(dir.filePath(QStringLiteral("long.pdf")));
      QPainter p(&pdf);
      for (int page = 1; page <= kPages; ++page) {
        if (page > 1) pdf.newPage();
        p.drawText(QPointF(100, 100), QString::number(page));
      }
    }
    write(dir.filePath(QStringLiteral("broken.pdf")), "%PDF-1.4\n1 0 obj << /Type /Catalog");
    FakeEngine fake({{"methods", Json::object()}});
    StartedEngine client;
    PreviewSession session(client, QStringLiteral("local"));
    PreviewPanel panel(session, [] { return QList<Entry>{}; });
    int ticksWhileOpening = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    connect(&heartbeat, &QTimer::timeout, [&] { ticksWhileOpening += panel.openingPdf(); });
    heartbeat.start(1);
    session.show({entryAt(dir, QStringLiteral("long.pdf"))});
    QTRY_COMPARE_WITH_TIMEOUT(panel.shownKind(), QStringLiteral("pdf"), 60000);
    QVERIFY(!panel.openingPdf());
    QVERIFY2(ticksWhileOpening > 0, "the window's thread handled no event while the PDF opened");
    QTRY_COMPARE_WITH_TIMEOUT(panel.drawnPdfPage(), 0, 60000);
    bool counted = false;
    for (auto* label : panel.findChildren<QLabel*>())
      counted |= label->text() == QStringLiteral("Page 1 of %1").arg(QLocale().toString(kPages));
    QVERIFY(counted);
    QTest::keyClick(&panel, Qt::Key_PageDown);
    QTRY_COMPARE_WITH_TIMEOUT(panel.drawnPdfPage(), 1, 60000);

    session.show({entryAt(dir, QStringLiteral("broken.pdf"))});
    QTRY_COMPARE_WITH_TIMEOUT(panel.shownKind(), QStringLiteral("other"), 60000);
    QCOMPARE(panel.drawnPdfPage(), -1);
  }

  // A 2-byte file whose name looks like markup: the panel keeps its own size and shows the name
  // as written, on the text page and on the page of other files.
  void nameThatLooksLikeMarkup() {
    const QString name = QStringLiteral("<img width=32000 height=32000 src=q>");
    QTemporaryDir dir;
    write(dir.filePath(name + QStringLiteral(".txt")), "hi");
    write(dir.filePath(name + QStringLiteral(".vfsx")), "hi");
    FakeEngine fake({{"methods", Json::object()}});
    StartedEngine client;
    PreviewSession session(client, QStringLiteral("local"));
    PreviewPanel panel(session, [] { return QList<Entry>{}; });
    session.show({entryAt(dir, name + QStringLiteral(".txt")),
                  entryAt(dir, name + QStringLiteral(".vfsx"))});
    QTRY_COMPARE(panel.shownKind(), QStringLiteral("text"));
    QTest::keyClick(&panel, Qt::Key_Right);
    QTRY_COMPARE(panel.shownKind(), QStringLiteral("other"));
    QVERIFY2(panel.width() < 2000 && panel.height() < 2000,
             qPrintable(QStringLiteral("%1×%2").arg(panel.width()).arg(panel.height())));
    QVERIFY(panel.minimumSizeHint().width() < 2000);
    QVERIFY(panel.minimumSizeHint().height() < 2000);
    int shown = 0;
    for (auto* label : panel.findChildren<QLabel*>())
      if (label->text() == name + QStringLiteral(".vfsx")) {
        QCOMPARE(label->textFormat(), Qt::PlainText);
        ++shown;
      }
    QVERIFY(shown >= 1);
  }
};

QTEST_MAIN(PreviewLimitsTest)
#include "PreviewLimitsTest.moc"
