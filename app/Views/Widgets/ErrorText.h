// Error texts written under a form or panel: wrapped, selectable and in the one error red.
#pragma once

#include <QColor>

class QLabel;
class QWidget;

namespace vfsapp::ErrorText {

// The red of error texts and of the marks that go with them.
QColor color();

// An empty label for an error text: plain text, word-wrapped, selectable with the mouse, drawn
// in color().
QLabel* label(QWidget* parent);

}  // namespace vfsapp::ErrorText
