/*
 * Builds the sheet's small widgets and shared colours. A safety string picks a badge's colour and
 * text, while the bar and the middle-eliding label adapt to whatever width their layout hands
 * them.
 */
#include "Views/Disk/DiskParts.h"

#include <QPainter>
#include <algorithm>

#include "Disk/SweepSelection.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp::DiskParts {

QColor orange() { return QColor(255, 149, 0); }
QColor green() { return QColor(52, 199, 89); }

QColor badgeColor(const QString& safety, const QPalette& palette) {
  if (safety == QLatin1String("safe")) return green();
  if (safety == QLatin1String("review")) return orange();
  return Style::text(palette, Style::Tone::Secondary);
}

QLabel* badge(const QString& safety, QWidget* parent) {
  auto* label = new QLabel(SweepSelection::badgeText(safety), parent);
  // HexArgb keeps the alpha in the colour names below; the default name format would drop it and
  // make the faint background solid.
  const QColor color = badgeColor(safety, label->palette());
  QFont font = Style::caption(label->font());
  font.setPointSizeF(font.pointSizeF() * 0.92);
  font.setWeight(QFont::DemiBold);
  label->setFont(font);
  label->setStyleSheet(
      QStringLiteral("QLabel { color: %1; background: %2; border-radius: 7px; "
                     "padding: 1px 6px; }")
          .arg(color.name(QColor::HexArgb), Style::faded(color, 0.15).name(QColor::HexArgb)));
  label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return label;
}

HomeBar::HomeBar(double part, QWidget* parent) : QWidget(parent), m_part(part) {
  setFixedHeight(10);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HomeBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Style::faded(orange(), 0.75));
  // At 400 px, part 0.25 draws 100 px, and part 0.001 gives 0.4, raised to 2 px. The min below
  // stops a part above 1 at the widget's edge.
  const double width = std::max(2.0, m_part * this->width());
  p.drawRoundedRect(QRectF(0, 0, std::min(width, double(this->width())), height()), 3, 3);
}

MiddleLabel::MiddleLabel(const QString& text, QWidget* parent) : QLabel(parent), m_full(text) {
  setTextFormat(Qt::PlainText);
  setToolTip(plainToolTip(text));
  setText(text);
  // Ignored lets the layout shrink the label below its text's width, so a long path can't widen
  // the row.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize MiddleLabel::minimumSizeHint() const { return {40, QLabel::minimumSizeHint().height()}; }

void MiddleLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  // Elides from m_full, not from the shown text, so characters dropped at a narrow width return
  // when the label widens.
  setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, width()));
}

QLabel* glyph(const QString& symbol, const QColor& color, int pixelSize, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(Glyphs::icon(symbol, color).pixmap(pixelSize, pixelSize));
  label->setFixedSize(pixelSize, pixelSize);
  return label;
}

}  // namespace vfsapp::DiskParts
