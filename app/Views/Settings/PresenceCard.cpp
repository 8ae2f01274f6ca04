/*
 * Draws a checkable card by hand: a small picture of a screen with the title beneath it.
 * paintEvent fills the card, adds the focus ring, hands a centred rectangle to paintPreview and
 * then writes the title. The stored value decides which parts of the picture are lit, while the
 * checked state changes the card's fill, border and title. sizeHint adds up the same distances
 * that paintEvent uses, so the two have to change together.
 */
#include "Views/Settings/PresenceCard.h"

#include <QPainter>
#include <QPainterPath>

#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

namespace {
constexpr QSizeF kPreview(84, 52);
}

PresenceCard::PresenceCard(QString value, const QString& title, QWidget* parent)
    : QAbstractButton(parent), m_value(std::move(value)) {
  setText(title);
  setCheckable(true);
  setAccessibleName(title);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
}

QSize PresenceCard::sizeHint() const {
  // Height is 12 above the preview, 52 for it, 10 between, the title line and 12 below: 86 plus
  // the font height.
  return {int(kPreview.width()) + 40,
          12 + int(kPreview.height()) + 10 + fontMetrics().height() + 12};
}

void PresenceCard::paintPreview(QPainter& p, const QRectF& at) const {
  const QPalette& pal = palette();
  const QColor dim = Style::text(pal, Style::Tone::Quaternary);
  const QColor strip = Style::washed(pal.color(QPalette::WindowText), Style::Wash::Light);
  const QColor accent = pal.color(QPalette::Highlight);
  QPainterPath screen;
  screen.addRoundedRect(at, 6, 6);
  p.save();
  p.setClipPath(screen);
  p.fillPath(screen, pal.color(QPalette::Base));
  // The menu-bar strip with the tray symbol at its right end.
  p.fillRect(QRectF(at.left(), at.top(), at.width(), 12), strip);
  // Tested by exclusion, here and for the fourth square: "both" matches neither exception, so it
  // lights the two of them.
  const QColor trayColor = m_value == QLatin1String("dock") ? dim : accent;
  Glyphs::icon(QStringLiteral("externaldrive.connected.to.line.below"), trayColor)
      .paint(&p, QRectF(at.right() - 6 - 8, at.top() + 2, 8, 8).toRect());
  // The dock: a plate of four squares.
  const qreal plateWidth = 4 * 9 + 3 * 3 + 8;
  // The plate is 36 + 9 + 8 = 53 wide. Squares start every 12 (9 plus a gap of 3), so the last
  // ends at 49 and leaves the same margin of 4 as the first.
  const QRectF plate(at.center().x() - plateWidth / 2, at.bottom() - 4 - 17, plateWidth, 17);
  p.setPen(Qt::NoPen);
  p.setBrush(strip);
  p.drawRoundedRect(plate, 3, 3);
  for (int i = 0; i < 4; ++i) {
    const bool lit = i == 3 && m_value != QLatin1String("menuBar");
    p.setBrush(lit ? accent : dim);
    p.drawRoundedRect(QRectF(plate.left() + 4 + i * 12, plate.top() + 4, 9, 9), 2, 2);
  }
  // Lifts the rounded clip before the outline is drawn; the half-pixel inset then keeps the
  // 1-pixel pen inside the preview's edge.
  p.restore();
  p.setPen(QPen(pal.color(QPalette::Mid), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(at.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

void PresenceCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPalette& pal = palette();
  // A 2-pixel pen reaches one pixel outside its path, so this inset keeps the checked border
  // within the widget.
  const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
  const QColor fill = Style::washed(pal.color(QPalette::WindowText),
                                    isChecked() ? Style::Wash::Light : Style::Wash::Faint);
  p.setPen(isChecked() ? QPen(pal.color(QPalette::Highlight), 2) : Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(card, 10, 10);
  if (hasFocus()) {
    p.setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card.adjusted(3, 3, -3, -3), 8, 8);
  }
  const QRectF preview(card.center().x() - kPreview.width() / 2, card.top() + 12, kPreview.width(),
                       kPreview.height());
  paintPreview(p, preview);
  QFont title = font();
  title.setBold(isChecked());
  p.setFont(title);
  p.setPen(isChecked() ? pal.color(QPalette::Highlight) : pal.color(QPalette::WindowText));
  p.drawText(QRectF(card.left(), preview.bottom() + 10, card.width(), QFontMetrics(title).height()),
             Qt::AlignCenter, text());
}

}  // namespace vfsapp
