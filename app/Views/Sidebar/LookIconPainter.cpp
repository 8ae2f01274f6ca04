/*
 * Turns a look icon's plan into pixels: the plan's kind decides whether an image or a font glyph
 * is drawn. Pixmaps come from running that same painting on a transparent canvas, and menu icons
 * from doing so at four sizes.
 */
#include "Views/Sidebar/LookIconPainter.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QPalette>
#include <cmath>

#include "Views/Widgets/Glyphs.h"

namespace vfsapp {

namespace {

QRectF centred(const QRectF& box, qreal side) {
  return QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
}

// The image scaled to fit `frame` with its aspect ratio kept, centred.
QRectF fitted(const QImage& image, const QRectF& frame) {
  // A 200 × 100 image in a 20 × 20 frame becomes 20 × 10, with 5 free above and below; smaller
  // images are enlarged.
  QSizeF s = image.size();
  s.scale(frame.size(), Qt::KeepAspectRatio);
  return QRectF(frame.center().x() - s.width() / 2, frame.center().y() - s.height() / 2, s.width(),
                s.height());
}

void paintSymbol(QPainter& painter, const QRectF& frame, const QString& symbol, QColor tint) {
  const char32_t cp = Glyphs::codepoint(symbol).value_or(0xe8fd);
  if (!tint.isValid()) tint = QGuiApplication::palette().color(QPalette::WindowText);
  QFont font(Glyphs::fontFamily());
  // Qt rejects a pixel size of 0 or less, so a tiny frame still gets 1.
  font.setPixelSize(qMax(1, int(std::lround(frame.height()))));
  painter.save();
  painter.setFont(font);
  painter.setPen(tint);
  painter.drawText(frame, Qt::AlignCenter, QString::fromUcs4(&cp, 1));
  painter.restore();
}

}  // namespace

void paintLookIcon(QPainter& painter, const QRectF& box, const LookIcon& icon, QColor tint) {
  // The ratio that counts is that of the device painted on, so it replaces the caller's in a copy
  // before the plan is made.
  LookIcon drawn = icon;
  if (painter.device()) drawn.devicePixelRatio = painter.device()->devicePixelRatioF();
  const LookIcon::Plan plan = drawn.plan();
  const QRectF frame = centred(box, plan.frame);
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  switch (plan.kind) {
    case LookIcon::Kind::Bundle:
      painter.drawImage(fitted(plan.image, frame), plan.image);
      break;
    case LookIcon::Kind::Imported: {
      QPainterPath clip;
      clip.addRoundedRect(frame, plan.corner, plan.corner);
      painter.setClipPath(clip);
      // Without an image the symbol stands in, under the same rounded clip, which the final
      // restore() lifts.
      if (!plan.image.isNull())
        painter.drawImage(fitted(plan.image, frame), plan.image);
      else
        paintSymbol(painter, frame, plan.symbol, tint);
      break;
    }
    case LookIcon::Kind::Symbol:
      paintSymbol(painter, frame, plan.symbol, tint);
      break;
  }
  painter.restore();
}

QPixmap lookPixmap(const LookIcon& icon, QColor tint, qreal devicePixelRatio) {
  // Size 14 gives ceil(18.9) = 19 logical pixels, and at a ratio of 1.5 ceil(28.5) = 29 device
  // pixels.
  const int side = int(std::ceil(1.35 * icon.size));
  QPixmap pixmap(int(std::ceil(side * devicePixelRatio)), int(std::ceil(side * devicePixelRatio)));
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paintLookIcon(painter, QRectF(0, 0, side, side), icon, tint);
  painter.end();
  return pixmap;
}

QIcon lookIcon(const QString& lookName, QColor tint) {
  QIcon result;
  for (int px : {16, 24, 32, 64}) {
    // The pixmap's side is 1.35 × the symbol size: pick the size that fills px.
    const QPixmap pixmap = lookPixmap(LookIcon{lookName, px / 1.35}, tint, 1.0);
    // Rounding in px / 1.35 × 1.35 can push the ceil one above px; scaling brings the side back to
    // px.
    result.addPixmap(pixmap.scaled(px, px, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  return result;
}

}  // namespace vfsapp
