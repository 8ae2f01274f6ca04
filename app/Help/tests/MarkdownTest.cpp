// The help pages' Markdown: block structure (one table of cases, written compactly: H2[..] for a
// heading, P[..] paragraph, C[..] code, L1[a|b] ordered and L0[..] unordered list, Q[..] quote,
// A(kind|title){..} aside, T[h|h]{[c|c][c]} table, R rule) and the inline runs.
#include <QTest>

#include "Help/InlineMarkdown.h"
#include "Help/Markdown.h"

using namespace vfsapp;

namespace {

// Writes blocks as one line of text so that a failed case can be read at a glance. Nothing is
// escaped: a text with brackets or bars looks like structure, and a row with one empty cell prints
// as [].
QString describe(const std::vector<MDBlock>& blocks) {
  QStringList out;
  for (const MDBlock& b : blocks) {
    // There is no default case, so compilers that warn about unhandled enum values point here when
    // a Kind is added.
    switch (b.kind) {
      case MDBlock::Kind::Heading:
        // The number is filled in first and the text last, so a "%1" or "%2" inside the text is
        // left alone.
        out << QStringLiteral("H%1[%2]").arg(b.level).arg(b.text);
        break;
      case MDBlock::Kind::Paragraph:
        out << QStringLiteral("P[%1]").arg(b.text);
        break;
      case MDBlock::Kind::Code:
        out << QStringLiteral("C[%1]").arg(b.text);
        break;
      case MDBlock::Kind::List:
        out << QStringLiteral("L%1[%2]").arg(b.ordered ? 1 : 0).arg(b.items.join(u'|'));
        break;
      case MDBlock::Kind::Quote:
        out << QStringLiteral("Q[%1]").arg(b.text);
        break;
      case MDBlock::Kind::Aside:
        // Both kind and title come from the page, so all values go into one arg call, which
        // doesn't look for place markers in what it has just inserted.
        out << QStringLiteral("A(%1|%2){%3}").arg(b.asideKind, b.title, describe(b.blocks));
        break;
      case MDBlock::Kind::Table: {
        QString rows;
        for (const QStringList& row : b.rows) rows += u'[' + row.join(u'|') + u']';
        out << QStringLiteral("T[%1]{%2}").arg(b.headers.join(u'|'), rows);
        break;
      }
      case MDBlock::Kind::Rule:
        out << QStringLiteral("R");
        break;
    }
  }
  return out.join(u' ');
}

}  // namespace

// Each function ending in _data fills a table, and Qt Test runs the function of the same name once
// per row.
class MarkdownTest : public QObject {
  Q_OBJECT

 private slots:
  void blocks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* name, const QString& text, const QString& expected) {
      QTest::newRow(name) << text << expected;
    };
    row("empty", "", "");
    row("blank lines only", "\n  \n\t\n", "");
    row("crlf joins a paragraph", "one\r\ntwo", "P[one two]");
    row("lone cr stays in its line", "a\rb", "P[a\rb]");
    row("fence drops the language word, keeps blanks and indentation",
        "```sh\n  ls -l\n\n  pwd\n```", "C[  ls -l\n\n  pwd]");
    row("unclosed fence runs to the end", "```\n# heading\ntext", "C[# heading\ntext]");
    row("empty fence", "```\n```", "C[]");
    row("indented fence opens, fence with text closes", "  ```\ncode\n```end\nafter",
        "C[code] P[after]");
    // The default title is the kind with its first letter raised.
    row("aside tip", ":::tip\nSome text.\n:::", "A(tip|Tip){P[Some text.]}");
    row("aside bracketed title", ":::note[Read this]\nx\n:::", "A(note|Read this){P[x]}");
    row("aside empty title", ":::note[]\nx\n:::", "A(note|){P[x]}");
    row("aside bracket without close keeps default title",
        ":::note[open\nx\n:::", "A(note|Note){P[x]}");
    row("aside capital kind", ":::Tip more words\nx\n:::", "A(Tip|Tip){P[x]}");
    // A letter must follow the colons directly. The refused opener falls through to the paragraph,
    // which then takes in x.
    row("aside opener with a space is paragraph text", "::: tip\nx", "P[::: tip x]");
    row("lone ::: is paragraph text", ":::\nx", "P[::: x]");
    row("::: and a digit is paragraph text", ":::1\nx", "P[:::1 x]");
    row("unclosed aside runs to the end", ":::caution\n# Careful\ntext",
        "A(caution|Caution){H1[Careful] P[text]}");
    // The outer body ends at the first bare ":::", the one after "inner". The inner aside finds no
    // end within that body and runs to its last line; the final ":::" is left over as text.
    row("nested aside closes the outer one", ":::note\nouter\n:::tip\ninner\n:::\nafter\n:::",
        "A(note|Note){P[outer] A(tip|Tip){P[inner]}} P[after] P[:::]");
    // The aside's body is just the fence and "code", an unclosed code block. After it, "more" is a
    // paragraph and the last fence opens an empty block.
    row("::: inside code inside an aside closes the aside", ":::note\n```\ncode\n:::\nmore\n```",
        "A(note|Note){C[code]} P[more] C[]");
    row("headings one to six", "# a\n## b\n### c\n#### d\n##### e\n###### f",
        "H1[a] H2[b] H3[c] H4[d] H5[e] H6[f]");
    // The blank lines keep the three apart; as plain text they would otherwise join into one
    // paragraph.
    row("hash without space, lone hash, seven hashes", "#a\n\n#\n\n####### g",
        "P[#a] P[#] P[####### g]");
    row("indented heading keeps trailing hashes", "   ## Title ##", "H2[Title ##]");
    row("heading with a tab after the hashes is text", "#\tx", "P[#\tx]");
    row("rules", "---\n***\n___", "R R R");
    // "- - -" is a bullet whose text is "- -"; only three marks without spaces make a rule.
    row("four dashes and spaced dashes", "----\n\n- - -", "P[----] L0[- -]");
    row("paragraph absorbs *** and ___", "text\n***\n___", "P[text *** ___]");
    row("paragraph then --- rule", "text\n---", "P[text] R");
    row("table with colons and ragged rows", "| a | b |\n|:--|--:|\n| 1 | 2 | 3 |\n| x |",
        "T[a|b]{[1|2|3][x]}");
    row("table without rows", "| a | b |\n| --- | --- |", "T[a|b]{}");
    row("pipe row then blank", "| a |\n\nnext", "P[| a |] P[next]");
    // Without a separator below, the row is an ordinary first line and following text joins it.
    row("pipe row then text joins the paragraph", "| a |\ntext\nmore", "P[| a | text more]");
    row("pipe row alone", "| a |", "P[| a |]");
    row("cells without outer pipes", "a | b\n--|--", "P[a | b --|--]");
    // Stripping the outer pipes leaves nothing, which splits into a single empty cell.
    row("row of pipes only is one empty cell", "| h |\n|---|\n|||", "T[h]{[]}");
    row("table ends at a blank line", "| h |\n|-|\n| 1 |\n\n| 2 |", "T[h]{[1]} P[| 2 |]");
    // The middle line adds an empty piece, and joining three pieces puts two spaces in a row.
    row("quote with an empty middle line", "> one\n>\n> two", "Q[one  two]");
    row("double quote marker", ">> nested", "Q[> nested]");
    row("list continuation", "- item\n  more", "L0[item more]");
    row("unindented line after a list is a paragraph", "- item\nmore", "L0[item] P[more]");
    row("numbered then dash is one ordered list", "1. one\n- two", "L1[one|two]");
    row("dash then numbered is one unordered list", "- one\n2. two", "L0[one|two]");
    row("indented dash is a further item", "- one\n  - two", "L0[one|two]");
    row("dash and two spaces keeps one space", "-  x", "L0[ x]");
    row("blank line splits numbered lists", "1. a\n\n2. b", "L1[a] L1[b]");
    row("marker alone is no list", "-\n1.", "P[- 1.]");
    // The tab ends the list, but is then trimmed off the paragraph that follows.
    row("tab continuation ends the list", "- a\n\tb", "L0[a] P[b]");
    // U+0663 is the Arabic-Indic digit three.
    row("other scripts' digits number a list", QString::fromUtf8("\u0663. three"), "L1[three]");
    row("paragraph then heading, list and quote", "a\n# h\nb\n- i\nc\n> q",
        "P[a] H1[h] P[b] L0[i] P[c] Q[q]");
    // U+0301 joins the character before it, so neither line starts with a marker, and the second
    // continues the first.
    row("combining mark after a marker makes it text", QString::fromUtf8("#\u0301 x\n-\u0301 y"),
        QString::fromUtf8("P[#\u0301 x -\u0301 y]"));
    // An ideographic space in front and a no-break space behind; both are Unicode space
    // separators.
    row("unicode space separators are trimmed", QString::fromUtf8("\u3000# h\u00a0"), "H1[h]");
    row("aside kind takes letters of any script", QString::fromUtf8(":::\u00e9t\u00e91 x\nz\n:::"),
        QString::fromUtf8("A(\u00e9t\u00e9|\u00c9t\u00e9){P[z]}"));
    // Found by fuzzing: thousands of unclosed asides opened inside each other.
    row("deep aside nesting is capped", QString(":::a\n").repeated(40) + "x", [] {
      // Below the cap every opener is a paragraph of its own (a ":::" line ends a paragraph).
      QString inner = QString("P[:::a] ").repeated(40 - Markdown::kMaxAsideDepth - 1) + "P[:::a x]";
      // Sixteen of the 40 openers become asides. The other 24 are paragraphs, 23 alone and the
      // last with x joined to it, and the loop wraps them from the inside out.
      for (int i = 0; i < Markdown::kMaxAsideDepth; ++i) inner = "A(a|A){" + inner + "}";
      return inner;
    }());
  }

  void blocks() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(describe(Markdown::parse(text)), expected);
  }

  void inlineRuns_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* name, const QString& text, const QString& expected) {
      QTest::newRow(name) << text << expected;
    };
    // Runs written as text with flags: b bold, i italic, s struck, c code, ->address for links.
    row("plain keeps runs of spaces", "a  b", "[a  b]");
    row("bold italic strike code", "**b** *i* ~~s~~ `c`", "[b:b][ ][i:i][ ][s:s][ ][c:c]");
    // Underscores inside a word open nothing.
    row("underscores", "__b__ _i_ snake_case_name", "[b:b][ ][i:i][ snake_case_name]");
    row("bold and italic nested", "***x***", "[x:bi]");
    row("italic around bold", "*a **b** c*", "[a :i][b:bi][ c:i]");
    row("unclosed markup stays", "**open and *half", "[**open and *half]");
    row("space after the opener is no emphasis", "* not * here", "[* not * here]");
    // One space goes on each side and the asterisks stay, as nothing inside code is read as
    // markup.
    row("code keeps markup and strips one space each side", "` **x** `", "[**x**:c]");
    // A run of two backticks is closed only by another run of two, so the single one is content.
    row("code with a backtick inside", "``a`b``", "[a`b:c]");
    row("unclosed backticks", "`open", "[`open]");
    // The link's text is parsed for emphasis too, and each run that comes out of it carries the
    // address.
    row("link", "see [the **guide**](/docs/intro) now",
        "[see ][the :->/docs/intro][guide:b->/docs/intro][ now]");
    // Balanced parentheses belong to the address; the quoted title is dropped.
    row("link with a title and parentheses", "[x](http://e.com/a_(b) \"T\")",
        "[x:->http://e.com/a_(b)]");
    row("link in angle brackets", "[x](<a b>)", "[x:->a b]");
    // The space before "(y)" prevents the first link, and the second never closes its parenthesis.
    row("broken link is text", "[x] (y) [z](w", "[[x] (y) [z](w]");
    row("autolink", "<https://example.com/a>", "[https://example.com/a:->https://example.com/a]");
    row("html tag is text", "<b>x</b>", "[<b>x</b>]");
    row("escapes", "\\*not\\* \\`x\\`", "[*not* `x`]");
    // The asterisk in the code span can't close the emphasis, which goes on to the last one. The
    // code run is still italic, hence both flags.
    row("emphasis inside code is skipped when closing", "*a `*` b*", "[a :i][*:ic][ b:i]");
    row("single tilde strikes", "~x~", "[x:s]");
  }

  void inlineRuns() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QString got;
    for (const InlineRun& run : InlineMarkdown::parse(text)) {
      // The flags come in a fixed order, b, i, s, c, then the address; the expected strings rely
      // on it. The colon appears only if something follows it.
      QString flags = QString(run.bold ? "b" : "") + (run.italic ? "i" : "") +
                      (run.strike ? "s" : "") + (run.code ? "c" : "");
      if (!run.link.isEmpty()) flags += "->" + run.link;
      got += u'[' + run.text + (flags.isEmpty() ? QString() : u':' + flags) + u']';
    }
    QCOMPARE(got, expected);
  }

  void htmlEscapesEverything() {
    // The tag is not an autolink and stays text, while the link's address begins with a quote that
    // would end the href attribute if it were written as it is.
    const QString html = InlineMarkdown::toHtml(
        InlineMarkdown::parse("<img src=x> & [a](\"><script>)"), {"#0000ff", "#eeeeee", "Mono"});
    QVERIFY(!html.contains("<img"));
    QVERIFY(html.contains("&lt;img src=x&gt; &amp; "));
    QVERIFY(html.contains("href=\"&quot;&gt;&lt;script&gt;\""));
  }

  void deepInlineNestingStaysText() {
    // 5000 openers followed by 5000 closers, far more than kMaxDepth allows.
    const QString text = QString("*a ").repeated(5000) + QString("a* ").repeated(5000);
    QString all;
    for (const InlineRun& run : InlineMarkdown::parse(text)) all += run.text;
    QVERIFY(all.size() > 0);
    // Which markers are consumed is left open. The test asks only that parsing ends, that some
    // text comes back and that it is no longer than the input.
    QVERIFY(all.size() <= text.size());
  }
};

// The parsers and toHtml work on strings alone, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(MarkdownTest)
#include "MarkdownTest.moc"
