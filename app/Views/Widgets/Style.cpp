/*
 * Derives the look of text and fills from the fonts and palette a widget already has, by scaling
 * sizes and multiplying alpha rather than naming fixed colours. The label builders combine these
 * helpers and set the plain-text format before the text, so markup in a value is not interpreted.
 * Two label classes also answer the layout's size questions themselves: one keeps captions from
 * being squeezed too narrow, the other shortens a long value to the width it is given and restores
 * it when there is room.
 */
#include "Views/Widgets/Style.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

namespace vfsapp::Style {

namespace {

// A wrapping caption whose narrowest width is its longest line, up to about 40 characters: a
// short phrase stays whole, a long note still wraps.
class CaptionLabel : public QLabel {
 public:
  using QLabel::QLabel;

  // Raises QLabel's minimum width for wrapped text and leaves the height alone. With an average
  // character of 7 px the cap is 280 px: a 63 px phrase asks for 64 px without margins and so
  // stays whole, a 500 px line asks for 281 px and wraps.
  QSize minimumSizeHint() const override {
    QSize size = QLabel::minimumSizeHint();
    if (!wordWrap()) return size;
    const QFontMetrics metrics(font());
    int line = 0;
    for (const QString& part : text().split(QLatin1Char('\n')))
      line = std::max(line, metrics.horizontalAdvance(part));
    const QMargins margins = contentsMargins();
    const int room = std::min(line, metrics.averageCharWidth() * 40) + 2 * margin() +
                     margins.left() + margins.right() + 1;
    size.setWidth(std::max(size.width(), room));
    return size;
  }
};

}  // namespace

qreal opacity(Tone tone) {
  switch (tone) {
    case Tone::Primary:
      return 1.0;
    case Tone::Secondary:
      return 0.62;
    case Tone::Tertiary:
      return 0.45;
    case Tone::Quaternary:
      return 0.25;
  }
  // Reached only by a value outside the enumerators; it then counts as fully opaque.
  return 1.0;
}

qreal opacity(Wash wash) {
  switch (wash) {
    case Wash::Faint:
      return 0.06;
    case Wash::Light:
      return 0.12;
    case Wash::Medium:
      return 0.18;
    case Wash::Strong:
      return 0.3;
  }
  return 1.0;
}

QColor faded(QColor color, qreal opacity) {
  // Multiplying keeps existing transparency: alpha 0.5 at opacity 0.62 gives 0.31. The clamp keeps
  // a computed opacity that overshoots from leaving the valid alpha range.
  color.setAlphaF(float(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
  return color;
}

QColor toned(QColor color, Tone tone) { return faded(color, opacity(tone)); }

QColor washed(QColor color, Wash wash) { return faded(color, opacity(wash)); }

QColor text(const QPalette& palette, Tone tone) {
  return toned(palette.color(QPalette::WindowText), tone);
}

// Works on the widget's current palette, so a second call compounds: Secondary twice gives about
// 0.38, not 0.62. The Disabled group keeps its colours.
void setTone(QWidget* widget, Tone tone) {
  QPalette palette = widget->palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::WindowText,
                     toned(palette.color(group, QPalette::WindowText), tone));
    palette.setColor(group, QPalette::Text, toned(palette.color(group, QPalette::Text), tone));
  }
  widget->setPalette(palette);
}

QFont title(const QFont& base) {
  QFont font = base;
  font.setWeight(QFont::DemiBold);
  font.setPointSizeF(base.pointSizeF() * 1.15);
  return font;
}

QFont headline(const QFont& base) {
  QFont font = base;
  font.setBold(true);
  return font;
}

QFont caption(const QFont& base) {
  QFont font = base;
  font.setPointSizeF(base.pointSizeF() * 0.86);
  return font;
}

QFont mono(const QFont& base) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // A font sized in pixels reports a point size of -1; the system font then keeps its own size.
  if (base.pointSizeF() > 0) font.setPointSizeF(base.pointSizeF());
  return font;
}

QLabel* titleLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(title(label->font()));
  return label;
}

QLabel* headlineLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(headline(label->font()));
  return label;
}

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setWordWrap(true);
  setTone(label, Tone::Secondary);
  return label;
}

QLabel* captionLabel(const QString& text, QWidget* parent) {
  auto* label = new CaptionLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  // Wrapping must be on for CaptionLabel's wider minimum to apply.
  label->setWordWrap(true);
  setTone(label, Tone::Secondary);
  label->setFont(caption(label->font()));
  return label;
}

// The value is stored before the body runs because setFont() can already reach changeEvent() and
// fit(), which measure it. The closing fit() covers the case where no font change was reported.
ValueLabel::ValueLabel(const QString& value, QWidget* parent) : QLabel(parent), m_value(value) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  setFont(mono(font()));
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  fit();
}

void ValueLabel::setValue(const QString& value) {
  if (value == m_value) return;
  m_value = value;
  // The size hint depends on the value, so the layout is told to ask again; fit() then updates the
  // text even if the width stays the same.
  updateGeometry();
  fit();
}

// Measures the whole value, not the text on display. Otherwise a shortened label would ask only
// for its shortened width and have no reason to grow back. The 2 spare pixels are the same ones
// fit() subtracts.
QSize ValueLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  const QMargins margins = contentsMargins();
  return {metrics.horizontalAdvance(m_value) + margins.left() + margins.right() + 2,
          QLabel::sizeHint().height()};
}

QSize ValueLabel::minimumSizeHint() const {
  const QFontMetrics metrics(font());
  // Lets the label shrink to about 12 characters, while a shorter value never asks for more than
  // its full width.
  return {std::min(sizeHint().width(), metrics.averageCharWidth() * 12),
          QLabel::minimumSizeHint().height()};
}

void ValueLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  fit();
}

void ValueLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    updateGeometry();
    fit();
  }
}

// Chooses between the whole value and one elided in the middle. At width 200 without margins the
// room is 198 px, so a 240 px value is shortened and a 150 px one is shown whole. With no room at
// all, as before a layout, the whole value is kept.
void ValueLabel::fit() {
  const QMargins margins = contentsMargins();
  const int room = width() - margins.left() - margins.right() - 2;
  const QString shown = room > 0 && QFontMetrics(font()).horizontalAdvance(m_value) > room
                            ? QFontMetrics(font()).elidedText(m_value, Qt::ElideMiddle, room)
                            : m_value;
  // Setting a QLabel's text can trigger a new layout and so another resize; skipping unchanged
  // text lets that settle.
  if (shown != text()) QLabel::setText(shown);
}

QFrame* divider(QWidget* parent, Qt::Orientation orientation) {
  auto* line = new QFrame(parent);
  if (orientation == Qt::Horizontal) {
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
  } else {
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(14);
    line->setForegroundRole(QPalette::Mid);
  }
  return line;
}

}  // namespace vfsapp::Style
