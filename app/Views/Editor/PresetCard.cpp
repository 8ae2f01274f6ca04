#include "Views/Editor/PresetCard.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>
#include <QTextLayout>

#include "Editor/EditorModel.h"
#include "Views/Editor/EditorGlyphs.h"

namespace vfsapp {

namespace {
constexpr int kMargin = 12;
constexpr int kIconFrame = 30;
constexpr int kIconSize = 20;
constexpr int kGap = 10;
constexpr int kDescriptionLines = 4;

QFont headline(const QFont& base) {
  QFont f = base;
  f.setBold(true);
  return f;
}
QFont caption(const QFont& base) {
  QFont f = base;
  f.setPointSizeF(base.pointSizeF() * 0.85);
  return f;
}
}  // namespace

PresetCard::PresetCard(const Preset& preset, QWidget* parent)
    : QAbstractButton(parent), m_preset(preset) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(preset.label);
  setAccessibleDescription(preset.description);
  setToolTip(preset.description);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize PresetCard::sizeHint() const {
  const QFontMetrics head(headline(font()));
  const QFontMetrics cap(caption(font()));
  const int height = kMargin * 2 + head.height() + 2 + cap.lineSpacing() * kDescriptionLines;
  return {240, qMax(height, kMargin * 2 + kIconFrame)};
}

void PresetCard::keyPressEvent(QKeyEvent* event) {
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
  QColor fill = palette().color(QPalette::Mid);
  fill.setAlphaF(isDown() ? 0.8 : (underMouse() ? 0.65 : 0.5));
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
  const int iconX = kMargin + (kIconFrame - kIconSize) / 2;
  p.drawPixmap(iconX, kMargin, icon);

  const int textX = kMargin + kIconFrame + kGap;
  const int textWidth = width() - textX - kMargin;
  p.setPen(palette().color(QPalette::WindowText));
  p.setFont(headline(font()));
  const QFontMetrics head(p.font());
  p.drawText(QRect(textX, kMargin, textWidth, head.height()), Qt::AlignLeft | Qt::AlignVCenter,
             head.elidedText(m_preset.label, Qt::ElideRight, textWidth));

  // The description: wrapped, at most four lines, the last one elided.
  const QFont cap = caption(font());
  const QFontMetrics capMetrics(cap);
  p.setFont(cap);
  QColor secondary = palette().color(QPalette::WindowText);
  secondary.setAlphaF(0.6);
  p.setPen(secondary);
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
    if (lines == kDescriptionLines &&
        line.textStart() + line.textLength() < m_preset.description.size())
      text = capMetrics.elidedText(m_preset.description.mid(line.textStart()), Qt::ElideRight,
                                   textWidth);
    p.drawText(QPointF(textX, y + capMetrics.ascent()), text.trimmed());
    y += capMetrics.lineSpacing();
  }
  layout.endLayout();
}

}  // namespace vfsapp
