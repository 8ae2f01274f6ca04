// Texts typed one item a line (include and exclude lists): split, trimmed, blanks dropped.
#pragma once

#include <QString>
#include <QStringList>

namespace vfsapp {

// Splits at every line break (U+000A to U+000D, U+0085, U+2028, U+2029; CR LF counts once),
// trims tabs and Unicode space separators at both ends and keeps the non-empty pieces in order.
QStringList lines(const QString& text);

}  // namespace vfsapp
