// Reading the tree's C++ sources in the structure tests.
#pragma once

#include <QString>

namespace vfsapp::test {

// The text without its comments. String and character literals stay as they are (an include's
// name is one): a quoted one ends at its line's end at the latest, so a stray quote can't hide
// the lines after it, and a raw string R"x(...)x" stays whole. Every line break stays where it
// was, a block comment's too, so line numbers hold.
QString withoutComments(const QString& text);

}  // namespace vfsapp::test
