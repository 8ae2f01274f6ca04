// The help pages that ship with the application: the manifest decodes, every page has its text,
// every link between pages ("/docs/<slug>") leads to a page, and no page nests an aside.
#include <QSet>
#include <QTest>

#include "Help/HelpLibrary.h"
#include "Help/HelpNavigator.h"
#include "Help/InlineMarkdown.h"
#include "Help/Markdown.h"

using namespace vfsapp;

namespace {

// Every text of the blocks that inline markup is read from, asides included.
void inlineTexts(const std::vector<MDBlock>& blocks, QStringList& out) {
  for (const MDBlock& b : blocks) {
    if (b.kind == MDBlock::Kind::Code) continue;
    out << b.text << b.items << b.headers;
    for (const QStringList& row : b.rows) out << row;
    inlineTexts(b.blocks, out);
  }
}

}  // namespace

class HelpContentTest : public QObject {
  Q_OBJECT

 private slots:
  void manifestDecodesWithUniqueSlugs() {
    const HelpLibrary& library = HelpLibrary::bundled();
    QVERIFY(library.sections().size() >= 4);
    QSet<QString> slugs;
    for (const HelpPage& page : library.allPages()) {
      QVERIFY2(!slugs.contains(page.slug), qPrintable(page.slug));
      slugs.insert(page.slug);
      QVERIFY(!page.title.isEmpty());
    }
    QVERIFY(slugs.size() >= 18);
  }

  void everyPageHasTextLinksResolveAndAsidesDontNest() {
    const HelpLibrary& library = HelpLibrary::bundled();
    HelpNavigator navigator(library);
    int links = 0;
    for (const HelpPage& page : library.allPages()) {
      const QString text = library.markdown(page.slug);
      QVERIFY2(text.size() > 200, qPrintable(page.slug + " has no text"));
      const std::vector<MDBlock> blocks = Markdown::parse(text);
      for (const MDBlock& block : blocks) {
        // A nested aside closes its parent early and leaves a stray ":::" behind.
        QVERIFY2(!(block.kind == MDBlock::Kind::Paragraph && block.text.startsWith(":::")),
                 qPrintable(page.slug + ": " + block.text));
        for (const MDBlock& inner : block.blocks)
          QVERIFY2(inner.kind != MDBlock::Kind::Aside, qPrintable(page.slug + " nests an aside"));
      }
      QStringList texts;
      inlineTexts(blocks, texts);
      for (const QString& t : texts) {
        for (const InlineRun& run : InlineMarkdown::parse(t)) {
          if (!run.link.contains("/docs/")) continue;
          ++links;
          QVERIFY2(navigator.internalSlug(run.link),
                   qPrintable(page.slug + " links to " + run.link));
        }
      }
    }
    QVERIFY(links >= 20);
  }
};

QTEST_GUILESS_MAIN(HelpContentTest)
#include "HelpContentTest.moc"
