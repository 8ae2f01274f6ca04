// Symbol names (the product's own, such as "exclamationmark.triangle.fill") drawn through one
// table of glyphs of the bundled Material Design icon font.
#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <optional>

namespace vfsapp::Glyphs {

// The font's code point for a symbol name; none when the table has no row for it.
std::optional<char32_t> codepoint(const QString& symbol);
// Every symbol name of the table.
QStringList symbols();
// The icon of a symbol in `color` (the palette's text colour when invalid); an unknown name draws
// the question-mark glyph.
QIcon icon(const QString& symbol, QColor color = {});
// The icon of a symbol before a list's or table's rows: in `color` as icon() draws it, and in the
// palette's selected text colour on a selected row.
QIcon rowIcon(const QString& symbol, QColor color = {});
// The family of the bundled icon font, loaded on first use; empty when it couldn't be loaded.
QString fontFamily();

}  // namespace vfsapp::Glyphs
