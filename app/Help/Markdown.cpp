/*
 * Turns a page's text into blocks in one forward pass over its lines. Parser::run trims the line
 * at the index m_i, tests it against the block openers and hands it to the method for the block
 * that matches, which moves m_i past the lines it took. The body of an aside goes through a new
 * Parser one level deeper, and that is how blocks come to hold blocks. Most markers count only if
 * a character boundary follows them, so the character helpers sit beneath the line tests.
 */
#include "Help/Markdown.h"

#include <QTextBoundaryFinder>

namespace vfsapp {

bool MDBlock::operator==(const MDBlock& other) const {
  if (kind != other.kind || level != other.level || text != other.text ||
      ordered != other.ordered || items != other.items || asideKind != other.asideKind ||
      title != other.title || headers != other.headers || rows != other.rows ||
      blocks.size() != other.blocks.size())
    return false;
  // The sizes were found equal above, so one index fits both lists; nested asides are compared by
  // recursion.
  for (size_t i = 0; i < blocks.size(); ++i)
    if (!(blocks[i] == other.blocks[i])) return false;
  return true;
}

namespace Markdown {
namespace {

// --- characters ------------------------------------------------------------------------------
// The grammar counts user-perceived characters (grapheme clusters): a marker followed by a
// combining mark is no marker.

bool isHorizontalSpace(QChar c) {
  return c == u' ' || c == u'\t' || c.category() == QChar::Separator_Space;
}

// Whether a character boundary falls at `pos` of `s`.
bool isBoundary(const QString& s, qsizetype pos) {
  // Both ends count as boundaries, so a string that consists of nothing but the prefix still
  // passes hasPrefix.
  if (pos <= 0 || pos >= s.size()) return true;
  const char16_t c = s.at(pos).unicode();
  const char16_t before = s.at(pos - 1).unicode();
  // Combining marks start at U+0300, so two neighbours below it are separate characters, except CR
  // LF, which is one cluster. This spares plain text the cost of a boundary finder.
  if (c < 0x300 && before < 0x300 && !(before == u'\r' && c == u'\n')) return true;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
  finder.setPosition(pos);
  return finder.isAtBoundary();
}

// The length (in UTF-16 units) of the character that starts at `pos`.
qsizetype charLength(const QString& s, qsizetype pos) {
  if (pos >= s.size()) return 0;
  if (pos + 1 == s.size()) return 1;
  const char16_t c = s.at(pos).unicode();
  const char16_t next = s.at(pos + 1).unicode();
  if (c < 0x300 && next < 0x300 && c != u'\r') return 1;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
  finder.setPosition(pos);
  const qsizetype end = finder.toNextBoundary();
  // toNextBoundary gives -1 when it finds none. Taking the rest of the string then keeps the
  // result above zero, which the loops that add charLength to a position need in order to end.
  return end > pos ? end - pos : s.size() - pos;
}

// The position must lie inside the string; the two callers below check that first. An unpaired
// surrogate comes back as its own value.
char32_t firstCodePoint(const QString& s, qsizetype pos) {
  const QChar c = s.at(pos);
  if (c.isHighSurrogate() && pos + 1 < s.size() && s.at(pos + 1).isLowSurrogate())
    return QChar::surrogateToUcs4(c, s.at(pos + 1));
  return c.unicode();
}

bool isLetterAt(const QString& s, qsizetype pos) {
  return pos < s.size() && QChar::isLetter(firstCodePoint(s, pos));
}
// Covers the Unicode number categories, not just 0 to 9, so digits of other scripts can number a
// list.
bool isNumberAt(const QString& s, qsizetype pos) {
  return pos < s.size() && QChar::isNumber(firstCodePoint(s, pos));
}

// `s` starts with `prefix` as whole characters.
bool hasPrefix(const QString& s, QStringView prefix) {
  return s.startsWith(prefix) && isBoundary(s, prefix.size());
}

// The size test keeps a lone "|" from serving as both the opening and the closing pipe.
bool isPipeRow(const QString& t) { return t.size() > 1 && t.startsWith(u'|') && t.endsWith(u'|'); }

bool isRule(const QString& t) {
  return t == QLatin1String("---") || t == QLatin1String("***") || t == QLatin1String("___");
}

const QString kFence = QStringLiteral("```");
const QString kAsideMark = QStringLiteral(":::");

// The text after a numbered marker ("12. text"), when `u` starts with one.
std::optional<QString> afterNumberMarker(const QString& u) {
  qsizetype pos = 0;
  while (isNumberAt(u, pos)) pos += charLength(u, pos);
  // For "12. text" pos stops at 2, the two characters there are ". ", and the item text starts at
  // 4. Callers pass trimmed lines, so a bare "1." has lost its space and is no marker.
  if (pos == 0) return std::nullopt;
  if (u.mid(pos, 2) != QLatin1String(". ") || !isBoundary(u, pos + 2)) return std::nullopt;
  return u.mid(pos + 2);
}

std::optional<QString> afterBulletMarker(const QString& u) {
  // Exactly two characters go and the rest isn't trimmed again: "-  x" gives " x".
  if (hasPrefix(u, u"- ") || hasPrefix(u, u"* ")) return u.mid(2);
  return std::nullopt;
}

// --- the block loop --------------------------------------------------------------------------

class Parser {
 public:
  Parser(const QStringList& lines, int depth) : m_lines(lines), m_depth(depth) {}

  std::vector<MDBlock> run() {
    std::vector<MDBlock> out;
    // Every branch has to move m_i forward by at least one line, or this loop would not end.
    while (m_i < m_lines.size()) {
      const QString t = trim(m_lines.at(m_i));
      if (t.isEmpty()) {
        ++m_i;
      } else if (hasPrefix(t, kFence)) {
        out.push_back(code());
      } else if (auto open = m_depth < kMaxAsideDepth && hasPrefix(t, kAsideMark)
                                 ? parseAsideOpen(t)
                                 : std::nullopt) {
        out.push_back(aside(*open));
      } else if (auto heading = parseHeading(t)) {
        MDBlock b;
        b.kind = MDBlock::Kind::Heading;
        b.level = heading->level;
        b.text = heading->text;
        out.push_back(std::move(b));
        ++m_i;
      } else if (isRule(t)) {
        MDBlock b;
        b.kind = MDBlock::Kind::Rule;
        out.push_back(std::move(b));
        ++m_i;
      } else if (isPipeRow(t) && m_i + 1 < m_lines.size() &&
                 isTableSeparator(m_lines.at(m_i + 1))) {
        out.push_back(table(t));
      } else if (hasPrefix(t, u">")) {
        out.push_back(quote());
      } else if (listMarker(t)) {
        out.push_back(list(t));
      } else {
        // The fallback also receives lines that look like markup but failed their test: a bare
        // ":::", a pipe row without a separator below it, or an aside opener at the depth limit.
        out.push_back(paragraph(t));
      }
    }
    return out;
  }

 private:
  MDBlock code() {
    QStringList body;
    ++m_i;
    // The fence is looked for in the trimmed line, but the body keeps lines as written, so
    // indentation survives. A line such as "```end" closes the block too, and its extra text is
    // dropped.
    while (m_i < m_lines.size() && !hasPrefix(trim(m_lines.at(m_i)), kFence))
      body << m_lines.at(m_i++);
    if (m_i < m_lines.size()) ++m_i;  // the closing fence
    MDBlock b;
    b.kind = MDBlock::Kind::Code;
    b.text = body.join(u'\n');
    return b;
  }

  MDBlock aside(const AsideOpen& open) {
    QStringList body;
    // The search for the end knows nothing of fences or inner openers: the first line that is just
    // ":::" ends this aside, even if an inner aside was opened in between.
    ++m_i;
    while (m_i < m_lines.size() && trim(m_lines.at(m_i)) != kAsideMark) body << m_lines.at(m_i++);
    if (m_i < m_lines.size()) ++m_i;  // the closing ":::"
    MDBlock b;
    b.kind = MDBlock::Kind::Aside;
    b.asideKind = open.kind;
    b.title = open.title;
    // The content is parsed again as a page of its own (its lines are already split).
    b.blocks = Parser(body, m_depth + 1).run();
    return b;
  }

  MDBlock table(const QString& header) {
    MDBlock b;
    b.kind = MDBlock::Kind::Table;
    b.headers = tableCells(header);
    // run has already checked that the separator line exists.
    m_i += 2;  // the header and the separator
    while (m_i < m_lines.size()) {
      const QString t = trim(m_lines.at(m_i));
      if (!isPipeRow(t)) break;
      b.rows << tableCells(t);
      ++m_i;
    }
    return b;
  }

  MDBlock quote() {
    QStringList pieces;
    while (m_i < m_lines.size()) {
      const QString t = trim(m_lines.at(m_i));
      if (!hasPrefix(t, u">")) break;
      // Removes one marker only, so ">> a" leaves "> a" as text.
      pieces << trim(t.mid(charLength(t, 0)));
      ++m_i;
    }
    MDBlock b;
    b.kind = MDBlock::Kind::Quote;
    b.text = pieces.join(u' ');
    return b;
  }

  MDBlock list(const QString& first) {
    MDBlock b;
    b.kind = MDBlock::Kind::List;
    // The first marker settles the type for the whole list; later items may use either marker. run
    // calls this only when listMarker matched, so a leading number is proof enough.
    b.ordered = isNumberAt(first, 0);
    while (m_i < m_lines.size()) {
      const QString& line = m_lines.at(m_i);
      const QString u = trim(line);
      if (auto item = afterBulletMarker(u)) {
        b.items << *item;
      } else if (auto numbered = afterNumberMarker(u)) {
        b.items << *numbered;
      } else if (!u.isEmpty() && hasPrefix(line, u" ") && !b.items.isEmpty()) {
        // Markers are tested first, so an indented "- two" becomes an item of the same flat list.
        // A continuation must begin with a real space in the untrimmed line; a tab ends the list.
        b.items.last() += u' ' + u;
      } else {
        break;
      }
      ++m_i;
    }
    return b;
  }

  // Differs from the tests in run: a pipe row or any ":::" line ends the paragraph even if it then
  // starts another one, while "***" and "___" are absorbed as text.
  bool endsParagraph(const QString& t) const {
    return t.isEmpty() || hasPrefix(t, kFence) || hasPrefix(t, kAsideMark) || parseHeading(t) ||
           listMarker(t) || hasPrefix(t, u">") || t == QLatin1String("---") || isPipeRow(t);
  }

  MDBlock paragraph(const QString& first) {
    QStringList pieces{first};
    // The first line is taken without asking endsParagraph, which would say yes to a lone ":::"
    // and leave the parser stuck on it.
    ++m_i;
    while (m_i < m_lines.size()) {
      const QString t = trim(m_lines.at(m_i));
      if (endsParagraph(t)) break;
      pieces << t;
      ++m_i;
    }
    MDBlock b;
    b.kind = MDBlock::Kind::Paragraph;
    b.text = pieces.join(u' ');
    return b;
  }

  const QStringList m_lines;
  const int m_depth;
  qsizetype m_i = 0;
};

}  // namespace

QString trim(const QString& s) {
  qsizetype begin = 0;
  qsizetype end = s.size();
  while (begin < end && isHorizontalSpace(s.at(begin))) ++begin;
  while (end > begin && isHorizontalSpace(s.at(end - 1))) --end;
  return s.mid(begin, end - begin);
}

std::optional<AsideOpen> parseAsideOpen(const QString& t) {
  if (!hasPrefix(t, kAsideMark)) return std::nullopt;
  const QString r = t.mid(3);
  if (r.isEmpty() || !isLetterAt(r, 0)) return std::nullopt;
  // The kind is the leading run of letters. What follows is ignored unless it starts with a
  // bracket.
  qsizetype end = 0;
  while (isLetterAt(r, end)) end += charLength(r, end);
  AsideOpen open;
  open.kind = r.left(end);
  const qsizetype first = charLength(open.kind, 0);
  open.title = open.kind.left(first).toUpper() + open.kind.mid(first);
  const QString a = r.mid(end);
  if (a.startsWith(u'[')) {
    // For "[Read this]" close is 10 and the title is the 9 characters between. "[]" gives an empty
    // title; without a "]" the capitalised kind stays.
    const qsizetype close = a.indexOf(u']', 1);
    if (close > 0) open.title = a.mid(1, close - 1);
  }
  return open;
}

std::optional<Heading> parseHeading(const QString& t) {
  // Counting stops at six, so in "####### g" the seventh hash stands where the space should be and
  // the line is no heading.
  qsizetype count = 0;
  while (count < 6 && count < t.size() && t.at(count) == u'#' && isBoundary(t, count + 1)) ++count;
  if (count == 0 || count == t.size()) return std::nullopt;
  if (t.at(count) != u' ' || !isBoundary(t, count + 1)) return std::nullopt;
  return Heading{int(count), trim(t.mid(count))};
}

bool isTableSeparator(const QString& line) {
  const QString t = trim(line);
  if (!isPipeRow(t)) return false;
  // Colons are accepted but leave no trace, as MDBlock has no field for alignment.
  for (qsizetype i = 1; i + 1 < t.size(); ++i) {
    const QChar c = t.at(i);
    if (c != u'-' && c != u':' && c != u'|' && c != u' ') return false;
  }
  return true;
}

QStringList tableCells(const QString& t) {
  qsizetype begin = 0;
  // All outer pipes go, not just one per side. "|||" becomes an empty string, which split turns
  // into one empty cell.
  qsizetype end = t.size();
  while (begin < end && t.at(begin) == u'|') ++begin;
  while (end > begin && t.at(end - 1) == u'|') --end;
  QStringList cells = t.mid(begin, end - begin).split(u'|');
  for (QString& cell : cells) cell = trim(cell);
  return cells;
}

std::optional<QString> listMarker(const QString& t) {
  if (auto item = afterBulletMarker(t)) return item;
  return afterNumberMarker(t);
}

std::vector<MDBlock> parse(const QString& text) {
  QString normalised = text;
  normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  // Splitting an empty text still gives one empty line, which run skips as blank.
  return Parser(normalised.split(u'\n'), 0).run();
}

}  // namespace Markdown
}  // namespace vfsapp
