// The Markdown dialect of the help pages: a small, line-based block grammar. The parser decides
// block structure only; text inside blocks keeps its inline markup for the renderer
// (InlineMarkdown.h). It never fails: every input gives a (possibly empty) block list.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vfsapp {

struct MDBlock {
  enum class Kind { Heading, Paragraph, Code, List, Quote, Aside, Table, Rule };

  Kind kind = Kind::Paragraph;
  int level = 0;                // heading: 1 to 6
  QString text;                 // heading, paragraph, code, quote
  bool ordered = false;         // list
  QStringList items;            // list
  QString asideKind;            // aside: "tip", "caution", "danger" or any other word
  QString title;                // aside
  std::vector<MDBlock> blocks;  // aside: its parsed content
  QStringList headers;          // table
  QList<QStringList> rows;      // table: rows as written, not padded to the header's width

  bool operator==(const MDBlock& other) const;
};

namespace Markdown {

// The blocks of a page's text, in document order.
std::vector<MDBlock> parse(const QString& text);

// Asides nest at most this deep; an aside opener below that depth is paragraph text. Keeps a
// page made of thousands of openers from exhausting the stack.
inline constexpr int kMaxAsideDepth = 16;

// The pieces of the grammar, each taking one trimmed line (isTableSeparator: untrimmed).
struct AsideOpen {
  QString kind;
  QString title;
};
std::optional<AsideOpen> parseAsideOpen(const QString& t);
struct Heading {
  int level = 0;
  QString text;
};
std::optional<Heading> parseHeading(const QString& t);
bool isTableSeparator(const QString& line);
QStringList tableCells(const QString& t);
std::optional<QString> listMarker(const QString& t);

// Horizontal white space (space, tab and the other Unicode space separators) removed from both
// ends; line breaks stay.
QString trim(const QString& s);

}  // namespace Markdown
}  // namespace vfsapp
