#include "Views/Widgets/Style.h"

#include <QFrame>
#include <QLabel>

#include <algorithm>

namespace vfsapp::Style {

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
  color.setAlphaF(float(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
  return color;
}

QColor toned(QColor color, Tone tone) { return faded(color, opacity(tone)); }

QColor washed(QColor color, Wash wash) { return faded(color, opacity(wash)); }

QColor text(const QPalette& palette, Tone tone) {
  return toned(palette.color(QPalette::WindowText), tone);
}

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
  QLabel* label = secondaryLabel(text, parent);
  label->setFont(caption(label->font()));
  return label;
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
