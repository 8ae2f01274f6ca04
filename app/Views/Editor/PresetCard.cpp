/*
 * Paints and operates one preset as a button. sizeHint() fixes the height from the same margins
 * and fonts that paintEvent() draws with, so a change to one must be made in the other. Clicks,
 * Space, Return and Enter all end in the button's own clicked signal.
 */
#include "Views/Editor/PresetCard.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>
#include <QTextLayout>

#include "Editor/EditorModel.h"
#include "Views/Editor/EditorGlyphs.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

namespace {
constexpr int kMargin = 12;
constexpr int kIconFrame = 30;
constexpr int kIconSize = 20;
constexpr int kGap = 10;
constexpr int kDescriptionLines = 4;

}  // namespace

PresetCard::PresetCard(const Preset& preset, QWidget* parent)
    : QAbstractButton(parent), m_preset(preset) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(preset.label);
  setAccessibleDescription(preset.description);
  setToolTip(plainToolTip(preset.description));
  // Expanding lets a layout widen the card; Fixed holds its height to sizeHint(), whatever the
  // length of the description.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize PresetCard::sizeHint() const {
  const QFontMetrics head(Style::headline(font()));
  const QFontMetrics cap(Style::caption(font()));
  // Room for four caption lines is kept even when the description is shorter, so cards sharing a
  // font are equally high.
  const int height = kMargin * 2 + head.height() + 2 + cap.lineSpacing() * kDescriptionLines;
  return {240, qMax(height, kMargin * 2 + kIconFrame)};
}

void PresetCard::keyPressEvent(QKeyEvent* event) {
  // QAbstractButton doesn't click on these keys by itself; Key_Enter is the keypad's.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void PresetCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QColor fill =
      Style::washed(palette().color(QPalette::WindowText),
                    isDown() || underMouse() ? Style::Wash::Medium : Style::Wash::Light);
  QPainterPath path;
  path.addRoundedRect(box, 10, 10);
  p.fillPath(path, fill);
  if (hasFocus()) {
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.drawPath(path);
  }

  const qreal dpr = devicePixelRatioF();
  const QPixmap icon = EditorGlyphs::look(EditorModel::lookName(m_preset), kIconSize, dpr,
                                          palette().color(QPalette::Highlight));
  // Centres the icon across its frame: 12 + (30 - 20) / 2 = 17.
  const int iconX = kMargin + (kIconFrame - kIconSize) / 2;
  p.drawPixmap(iconX, kMargin, icon);

  const int textX = kMargin + kIconFrame + kGap;
  // At a width of 240, the text starts at 12 + 30 + 10 = 52 and has 240 - 52 - 12 = 176 pixels.
  const int textWidth = width() - textX - kMargin;
  p.setPen(palette().color(QPalette::WindowText));
  p.setFont(Style::headline(font()));
  const QFontMetrics head(p.font());
  p.drawText(QRect(textX, kMargin, textWidth, head.height()), Qt::AlignLeft | Qt::AlignVCenter,
             head.elidedText(m_preset.label, Qt::ElideRight, textWidth));

  // The description: wrapped, at most four lines, the last one elided.
  const QFont cap = Style::caption(font());
  const QFontMetrics capMetrics(cap);
  p.setFont(cap);
  p.setPen(Style::text(palette(), Style::Tone::Secondary));
  QTextLayout layout(m_preset.description, cap);
  layout.beginLayout();
  qreal y = kMargin + head.height() + 2;
  int lines = 0;
  while (lines < kDescriptionLines) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(textWidth);
    QString text = m_preset.description.mid(line.textStart(), line.textLength());
    ++lines;
    // On the fourth line, if text remains, everything from its start is elided as one string; the
    // wrapped piece alone would fit and show no ellipsis.
    if (lines == kDescriptionLines &&
        line.textStart() + line.textLength() < m_preset.description.size())
      text = capMetrics.elidedText(m_preset.description.mid(line.textStart()), Qt::ElideRight,
                                   textWidth);
    // drawText() takes the baseline at a point, hence the ascent; trimming drops the space left at
    // a wrap.
    p.drawText(QPointF(textX, y + capMetrics.ascent()), text.trimmed());
    y += capMetrics.lineSpacing();
  }
  layout.endLayout();
}

}  // namespace vfsapp
