// Inline markup inside the help pages' blocks: **bold**, *italic* (also __ and _), ~~struck~~,
// `code` and [links](address), plus <https://…> autolinks and backslash escapes. Markup that
// doesn't close stays as written; white space is kept as it is.
#pragma once

#include <QString>
#include <vector>

namespace vfsapp {

struct InlineRun {
  QString text;
  bool bold = false;
  bool italic = false;
  bool strike = false;
  bool code = false;
  QString link;  // the address when the run is part of a link

  bool operator==(const InlineRun&) const = default;
};

namespace InlineMarkdown {

// The styled runs of a string; neighbouring runs of the same style are merged.
std::vector<InlineRun> parse(const QString& text);

// Emphasis nests at most this deep; deeper markup is shown as written.
inline constexpr int kMaxDepth = 12;

struct HtmlStyle {
  QString linkColor;       // "#rrggbb"
  QString codeBackground;  // "rgba(…)" or "#rrggbb"
  QString monospaceFamily;
};

// The runs as Qt rich text for a label: every character of the input is escaped, white space
// is preserved, links carry their address in href.
QString toHtml(const std::vector<InlineRun>& runs, const HtmlStyle& style);

}  // namespace InlineMarkdown
}  // namespace vfsapp
