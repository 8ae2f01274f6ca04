/*
 * Copies C++ source in one pass, leaving out comments. Literals are recognised before comment
 * openers, so a "//" inside a string is copied as text. Each branch that takes several characters
 * leaves i on the last one, since the loop then adds one.
 */
#include "testsupport/SourceText.h"

namespace vfsapp::test {

namespace {

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Where the raw string opening at `quote` (the '"' after its R) ends, or -1 when `quote` opens
// no raw string.
qsizetype rawStringEnd(const QString& text, qsizetype quote) {
  // The result is the index just past the closing quote, so -1 can't be mistaken for an end.
  if (quote < 1 || text[quote - 1] != u'R') return -1;
  const qsizetype r = quote - 1;
  qsizetype start = r;
  // an encoding prefix: u8R, uR, UR, LR
  if (start >= 2 && text.mid(start - 2, 2) == QStringLiteral("u8"))
    start -= 2;
  else if (start >= 1 &&
           (text[start - 1] == u'u' || text[start - 1] == u'U' || text[start - 1] == u'L'))
    start -= 1;
  // In BAR"(x)" the R ends an identifier, so an ordinary string follows.
  if (start > 0 && isWordChar(text[start - 1])) return -1;
  const qsizetype open = text.indexOf(u'(', quote + 1);
  // C++ allows at most 16 characters of delimiter between the quote and the parenthesis.
  if (open < 0 || open - quote - 1 > 16) return -1;
  const QString delimiter = text.mid(quote + 1, open - quote - 1);
  if (delimiter.contains(u' ') || delimiter.contains(u')') || delimiter.contains(u'\\') ||
      delimiter.contains(u'\n'))
    return -1;
  const qsizetype close = text.indexOf(u')' + delimiter + u'"', open + 1);
  // In R"x(a)x" close is 5 and the delimiter has one character, giving 8, just past the last
  // quote. An unclosed raw string runs to the end of the text.
  return close < 0 ? text.size() : close + delimiter.size() + 2;
}

}  // namespace

QString withoutComments(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // a digit separator (1'000) opens no character literal
    const bool separator = c == u'\'' && i > 0 && text[i - 1].isDigit();
    if (c == u'"' && rawStringEnd(text, i) >= 0) {
      const qsizetype end = rawStringEnd(text, i);
      // The R and its prefix were copied as ordinary characters already, so the copy starts at the
      // quote.
      out += text.mid(i, end - i);
      i = end - 1;
    } else if ((c == u'"' || c == u'\'') && !separator) {
      const qsizetype start = i;
      // A backslash takes the next character with it, so \" doesn't end the literal.
      for (++i; i < text.size() && text[i] != c && text[i] != u'\n'; ++i)
        if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] != u'\n') ++i;
      if (i < text.size() && text[i] == u'\n') --i;  // the line break is the next line's
      out += text.mid(start, i - start + 1);
    } else if (text.mid(i, 2) == QStringLiteral("//")) {
      while (i + 1 < text.size() && text[i + 1] != u'\n') ++i;
    } else if (text.mid(i, 2) == QStringLiteral("/*")) {
      const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
      // An unclosed block comment swallows the rest, but its line breaks are still written.
      const qsizetype stop = end < 0 ? text.size() : end + 2;
      out += QString(text.mid(i, stop - i).count(u'\n'), u'\n');
      i = stop - 1;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace vfsapp::test
