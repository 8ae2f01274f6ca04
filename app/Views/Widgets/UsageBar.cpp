/*
 * Paints a rounded gauge whose fill width and colour both come from one stored fraction.
 * paintEvent sends the raw value through filled for the width, and through level and color for the
 * brush, so 1.3 draws a full bar in the red of errors.
 */
#include "Views/Widgets/UsageBar.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "Views/Widgets/ErrorText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

namespace {
constexpr int kHeight = 10;
constexpr qreal kRadius = 4;
}  // namespace

UsageBar::UsageBar(double fraction, QWidget* parent) : QWidget(parent), m_fraction(fraction) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UsageBar::setFraction(double fraction) {
  // NaN never equals itself, so without the second test setting NaN again would repaint each time.
  if (fraction == m_fraction || (std::isnan(fraction) && std::isnan(m_fraction))) return;
  m_fraction = fraction;
  update();
}

UsageBar::Level UsageBar::level(double fraction) {
  // Both limits are exclusive: exactly 0.9 is Orange and exactly 0.75 is Accent.
  if (fraction > 0.9) return Level::Red;
  if (fraction > 0.75) return Level::Orange;
  return Level::Accent;  // not a number too
}

double UsageBar::filled(double fraction) {
  // NaN fails every comparison and would come out of std::min as NaN, so it is caught here.
  if (std::isnan(fraction) || fraction <= 0) return 0;
  return std::min(fraction, 1.0);
}

QColor UsageBar::color(Level level, const QPalette& palette) {
  switch (level) {
    case Level::Red:
      return ErrorText::color();
    case Level::Orange:
      return QColor(0xff, 0x95, 0x00);
    case Level::Accent:
      break;
  }
  return palette.color(QPalette::Highlight);
}

QSize UsageBar::sizeHint() const { return {120, kHeight}; }
QSize UsageBar::minimumSizeHint() const { return {20, kHeight}; }

void UsageBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // The track keeps its height and is centred in a taller widget: at height 30 it starts at y =
  // 10.
  const QRectF track(0, (height() - kHeight) / 2.0, width(), kHeight);
  p.setBrush(Style::toned(palette().color(QPalette::WindowText), Style::Tone::Quaternary));
  p.drawRoundedRect(track, kRadius, kRadius);
  const double part = filled(m_fraction);
  if (part <= 0) return;
  QRectF fill = track;
  fill.setWidth(track.width() * part);
  p.setBrush(color(level(m_fraction), palette()));
  p.drawRoundedRect(fill, kRadius, kRadius);
}

}  // namespace vfsapp
