#include "Views/Widgets/ErrorText.h"

#include <QLabel>

namespace vfsapp::ErrorText {

QColor color() { return QColor(0xd7, 0x26, 0x1e); }

QLabel* label(QWidget* parent) {
  auto* text = new QLabel(parent);
  text->setTextFormat(Qt::PlainText);  // messages carry names and engine output as written
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QPalette palette = text->palette();
  palette.setColor(QPalette::WindowText, color());
  text->setPalette(palette);
  return text;
}

}  // namespace vfsapp::ErrorText
