/*
 * Turns inline Markdown into a flat list of styled runs, and such a list into HTML. The parser
 * walks the text once per nesting level: plain characters gather in a buffer, and a construct that
 * closes flushes it and has its content parsed by a recursive span() with an extended style. All
 * levels append to the same output, so its order is the text's order. Whatever doesn't close
 * properly stays as literal text; there are no errors.
 */
#include "Help/InlineMarkdown.h"

#include <array>

namespace vfsapp::InlineMarkdown {
namespace {

// A link's label is looked for this far at most, so that a line of brackets stays linear.
constexpr qsizetype kMaxLabel = 1000;

// The style in force for a span, copied and extended for each nested one. An empty link means the
// span is outside a link, which is what allows links to open.
struct Style {
  bool bold = false;
  bool italic = false;
  bool strike = false;
  QString link;
};

bool isAsciiPunct(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x21 && u <= 0x2f) || (u >= 0x3a && u <= 0x40) || (u >= 0x5b && u <= 0x60) ||
         (u >= 0x7b && u <= 0x7e);
}

// Both ends of the span count as space, so a marker at the very end can't open and one at the very
// start can't close.
bool spaceAt(QStringView s, qsizetype i) { return i < 0 || i >= s.size() || s.at(i).isSpace(); }
bool alnumAt(QStringView s, qsizetype i) {
  return i >= 0 && i < s.size() && s.at(i).isLetterOrNumber();
}

qsizetype runLength(QStringView s, qsizetype i) {
  qsizetype j = i;
  while (j < s.size() && s.at(j) == s.at(i)) ++j;
  return j - i;
}

// Gives the row of a marker in span()'s noCloser table, or -1 for a character that isn't one.
int delimiterIndex(QChar c) { return c == u'*' ? 0 : c == u'_' ? 1 : c == u'~' ? 2 : -1; }

class Parser {
 public:
  explicit Parser(std::vector<InlineRun>& out) : m_out(out) {}

  void span(QStringView s, const Style& st, int depth) {
    QString buf;
    // Must run before anything else is added to the output, or the buffered text would land behind
    // the construct that follows it.
    auto flush = [&] {
      if (!buf.isEmpty()) add(buf, st, false);
      buf.clear();
    };
    // Searches that found nothing: a later opener of the same kind in this span finds nothing
    // either.
    std::array<std::array<bool, 3>, 3> noCloser{};
    // Remembers the last run length without a closer, so a line of unmatched backticks isn't
    // searched to its end each time. Another failing length replaces it, which costs only a
    // repeated search.
    qsizetype noCodeCloseFrom = -1;
    qsizetype noCodeCloseLength = 0;
    qsizetype i = 0;
    while (i < s.size()) {
      const QChar c = s.at(i);
      // Only ASCII punctuation can be escaped; before a letter the backslash is kept as text.
      if (c == u'\\' && i + 1 < s.size() && isAsciiPunct(s.at(i + 1))) {
        buf += s.at(i + 1);
        i += 2;
      } else if (c == u'`') {
        const qsizetype k = runLength(s, i);
        const qsizetype end =
            (k == noCodeCloseLength && noCodeCloseFrom >= 0) ? -1 : codeSpanEnd(s, i, k);
        if (end < 0) {
          noCodeCloseFrom = i;
          noCodeCloseLength = k;
          buf += s.mid(i, k);
          i += k;
          continue;
        }
        flush();
        // end lies past the closing backticks. With i = 0, k = 2 and end = 7 the content is the 3
        // characters from index 2.
        QString content = s.mid(i + k, end - k - (i + k)).toString();
        // One space is taken from each side, which lets code begin or end with a backtick. Content
        // made of spaces alone is kept whole.
        if (content.size() >= 2 && content.startsWith(u' ') && content.endsWith(u' ') &&
            !content.trimmed().isEmpty())
          content = content.mid(1, content.size() - 2);
        add(content, st, true);
        i = end;
      } else if (c == u'[' && st.link.isEmpty() && depth < kMaxDepth) {
        qsizetype labelEnd = 0;
        qsizetype end = 0;
        QString address;
        if (!link(s, i, labelEnd, end, address)) {
          buf += c;
          ++i;
          continue;
        }
        flush();
        Style inner = st;
        inner.link = address;
        // The label is parsed with the link set, so emphasis works inside it while a further
        // bracket stays text.
        span(s.mid(i + 1, labelEnd - i - 1), inner, depth + 1);
        i = end;
      } else if (c == u'<' && st.link.isEmpty()) {
        const qsizetype end = autolinkEnd(s, i);
        if (end < 0) {
          buf += c;
          ++i;
          continue;
        }
        flush();
        Style inner = st;
        // Leaves out the angle brackets: for "<ab:c>" end is 6 and the address is the 4 characters
        // from index 1.
        inner.link = s.mid(i + 1, end - i - 2).toString();
        add(inner.link, inner, false);
        i = end;
      } else if (const int d = delimiterIndex(c); d >= 0) {
        const qsizetype k = runLength(s, i);
        // A longer run opens as a double marker and leaves the rest to the content: "***a***"
        // becomes bold around "*a*", which the nested span makes italic.
        const qsizetype m = k >= 2 ? 2 : 1;
        // An underscore after a letter or digit can't open, so snake_case stays as written. More
        // than two tildes open nothing.
        const bool canOpen = !spaceAt(s, i + k) && (c != u'_' || !alnumAt(s, i - 1)) &&
                             depth < kMaxDepth && !noCloser[d][m] && !(c == u'~' && k > 2);
        if (canOpen) {
          const qsizetype close = closer(s, i + k, i + m, c, m);
          if (close >= 0) {
            flush();
            Style inner = st;
            if (c == u'~')
              inner.strike = true;
            else if (m == 2)
              inner.bold = true;
            else
              inner.italic = true;
            span(s.mid(i + m, close - (i + m)), inner, depth + 1);
            i = close + m;
            continue;
          }
          noCloser[d][m] = true;
        }
        // The whole run becomes text, so its tail isn't tried again as a shorter opener.
        buf += s.mid(i, k);
        i += k;
      } else {
        buf += c;
        ++i;
      }
    }
    flush();
  }

 private:
  void add(const QString& text, const Style& st, bool code) {
    if (text.isEmpty()) return;
    InlineRun run{text, st.bold, st.italic, st.strike, code, st.link};
    if (!m_out.empty()) {
      InlineRun& last = m_out.back();
      // Joins text to the previous run when all style fields agree, even if a nested span wrote
      // that run. Literal leftovers thus don't split the output.
      if (last.bold == run.bold && last.italic == run.italic && last.strike == run.strike &&
          last.code == run.code && last.link == run.link) {
        last.text += text;
        return;
      }
    }
    m_out.push_back(std::move(run));
  }

  // The end (past the closing backticks) of a code span opened by `k` backticks at `i`, or -1.
  static qsizetype codeSpanEnd(QStringView s, qsizetype i, qsizetype k) {
    qsizetype j = i + k;
    while (j < s.size()) {
      if (s.at(j) != u'`') {
        ++j;
        continue;
      }
      const qsizetype l = runLength(s, j);
      // Only a run of exactly k backticks closes; a longer or shorter one is skipped whole and
      // belongs to the code.
      if (l == k) return j + l;
      j += l;
    }
    return -1;
  }

  // Where the closing marker of `m` delimiters `c` starts, searching from `from`; the content
  // begins at `contentStart` and must not be empty.
  static qsizetype closer(QStringView s, qsizetype from, qsizetype contentStart, QChar c,
                          qsizetype m) {
    qsizetype j = from;
    while (j < s.size()) {
      const QChar ch = s.at(j);
      if (ch == u'\\') {
        j += 2;
      } else if (ch == u'`') {
        const qsizetype k = runLength(s, j);
        const qsizetype end = codeSpanEnd(s, j, k);
        // Markers inside a code span can't close emphasis; backticks that open no span are stepped
        // over as text.
        j = end >= 0 ? end : j + k;
      } else if (ch == c) {
        const qsizetype l = runLength(s, j);
        // Takes the last m characters of the run, so those before them remain in the content for
        // an inner marker.
        const qsizetype close = j + l - m;
        const bool closable =
            !spaceAt(s, j - 1) && (c != u'_' || !alnumAt(s, j + l)) && close > contentStart;
        // A run of two doesn't close a single marker: in "*a **b** c*" the search passes both
        // pairs and stops at the last star. Tildes need the exact length.
        if (closable && (l == m || (l >= 3 && c != u'~'))) return close;
        j += l;
      } else {
        ++j;
      }
    }
    return -1;
  }

  // A link "[label](address "title")" at `i`: the label's closing bracket, the link's end and
  // its address.
  static bool link(QStringView s, qsizetype i, qsizetype& labelEnd, qsizetype& end,
                   QString& address) {
    int nesting = 0;
    qsizetype j = i + 1;
    labelEnd = -1;
    for (; j < s.size() && j - i < kMaxLabel; ++j) {
      const QChar ch = s.at(j);
      if (ch == u'\\') {
        // With the loop's own step this passes the escaped character, so an escaped bracket
        // doesn't count.
        ++j;
      } else if (ch == u'[') {
        ++nesting;
      } else if (ch == u']') {
        // Inner bracket pairs belong to the label; only a closing bracket outside them ends it.
        if (nesting == 0) {
          labelEnd = j;
          break;
        }
        --nesting;
      }
    }
    if (labelEnd < 0 || labelEnd + 1 >= s.size() || s.at(labelEnd + 1) != u'(') return false;
    j = labelEnd + 2;
    while (j < s.size() && s.at(j) == u' ') ++j;
    address.clear();
    if (j < s.size() && s.at(j) == u'<') {
      // In angle brackets the address may contain spaces, and backslashes are taken literally.
      ++j;
      while (j < s.size() && s.at(j) != u'>' && s.at(j) != u'<') address += s.at(j++);
      if (j >= s.size() || s.at(j) != u'>') return false;
      ++j;
    } else {
      int parens = 0;
      while (j < s.size() && !s.at(j).isSpace()) {
        const QChar ch = s.at(j);
        if (ch == u'\\' && j + 1 < s.size() && isAsciiPunct(s.at(j + 1))) {
          address += s.at(j + 1);
          j += 2;
          continue;
        }
        if (ch == u'(') ++parens;
        // Balanced parentheses are part of the address: in "a(b)c)" the first ")" matches the "("
        // and is kept, the second ends the address at "a(b)c".
        if (ch == u')' && parens-- == 0) break;
        address += ch;
        ++j;
      }
    }
    while (j < s.size() && s.at(j) == u' ') ++j;
    if (j < s.size() && (s.at(j) == u'"' || s.at(j) == u'\'')) {
      const QChar quote = s.at(j);
      // The title has to be closed for the link to count, but its text is not kept.
      const qsizetype closeQuote = s.indexOf(quote, j + 1);
      if (closeQuote < 0) return false;
      j = closeQuote + 1;
      while (j < s.size() && s.at(j) == u' ') ++j;
    }
    if (j >= s.size() || s.at(j) != u')') return false;
    end = j + 1;
    return true;
  }

  // "<scheme:address>" at `i`: the end past ">", or -1.
  static qsizetype autolinkEnd(QStringView s, qsizetype i) {
    qsizetype j = i + 1;
    const qsizetype schemeStart = j;
    if (j >= s.size() || !(s.at(j).unicode() < 128 && s.at(j).isLetter())) return -1;
    while (j < s.size() && s.at(j).unicode() < 128 &&
           (s.at(j).isLetterOrNumber() || s.at(j) == u'+' || s.at(j) == u'.' || s.at(j) == u'-'))
      ++j;
    const qsizetype schemeLength = j - schemeStart;
    // A scheme has 2 to 32 characters before its colon, so a tag such as "<b>" stays text.
    if (schemeLength < 2 || schemeLength > 32 || j >= s.size() || s.at(j) != u':') return -1;
    for (++j; j < s.size(); ++j) {
      const QChar ch = s.at(j);
      if (ch == u'>') return j + 1;
      if (ch.isSpace() || ch == u'<' || ch.unicode() < 0x20) return -1;
    }
    return -1;
  }

  // Owned by parse() and shared by all nested spans.
  std::vector<InlineRun>& m_out;
};

}  // namespace

std::vector<InlineRun> parse(const QString& text) {
  std::vector<InlineRun> runs;
  Parser(runs).span(text, Style{}, 0);
  return runs;
}

QString toHtml(const std::vector<InlineRun>& runs, const HtmlStyle& style) {
  // Without pre-wrap the HTML display would fold several spaces or a line break into one space.
  QString html = QStringLiteral("<span style=\"white-space: pre-wrap;\">");
  for (const InlineRun& run : runs) {
    // Escaped before any tag is added; later the tags themselves would be escaped.
    QString piece = run.text.toHtmlEscaped();
    if (run.code) {
      // The three values are filled in by one arg() call, so a "%1" inside the text isn't taken
      // for a placeholder.
      piece = QStringLiteral("<span style=\"font-family: '%1'; background-color: %2;\">%3</span>")
                  .arg(style.monospaceFamily.toHtmlEscaped(), style.codeBackground.toHtmlEscaped(),
                       piece);
    }
    // Each run is wrapped by itself, from the inside out with the link outermost, so the tags nest
    // properly however styles change between runs.
    if (run.strike) piece = QStringLiteral("<s>%1</s>").arg(piece);
    if (run.italic) piece = QStringLiteral("<i>%1</i>").arg(piece);
    if (run.bold) piece = QStringLiteral("<b>%1</b>").arg(piece);
    if (!run.link.isEmpty()) {
      piece = QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: none;\">%3</a>")
                  .arg(run.link.toHtmlEscaped(), style.linkColor.toHtmlEscaped(), piece);
    }
    html += piece;
  }
  html += QStringLiteral("</span>");
  return html;
}

}  // namespace vfsapp::InlineMarkdown
