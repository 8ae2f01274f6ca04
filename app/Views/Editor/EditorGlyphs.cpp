/*
 * Draws named symbols from the glyph font into pixmaps for the editor. The drawing is done in
 * pixmap(); icon() calls it for several sizes, and look() sends names starting with "bundle:" to
 * the sidebar's look painter and other names to pixmap().
 */
#include "Views/Editor/EditorGlyphs.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include "Views/Sidebar/LookIconPainter.h"
#include "Views/Widgets/Glyphs.h"

namespace vfsapp::EditorGlyphs {

QPixmap pixmap(const QString& symbol, int size, qreal devicePixelRatio, QColor color) {
  if (!color.isValid()) color = QGuiApplication::palette().color(QPalette::WindowText);
  // Everything is drawn in device pixels: size 18 at a ratio of 1.5 gives a 27 pixel square. The
  // lower bound of 1 avoids a null pixmap.
  const int device = qMax(1, qRound(size * devicePixelRatio));
  QPixmap out(device, device);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont font(Glyphs::fontFamily());
  font.setPixelSize(device);
  painter.setFont(font);
  painter.setPen(color);
  const char32_t cp = Glyphs::codepoint(symbol).value_or(0xe8fd);  // help_outline
  painter.drawText(out.rect(), Qt::AlignCenter, QString::fromUcs4(&cp, 1));
  painter.end();
  // Set after painting, since a ratio set earlier would scale the painter and enlarge the glyph a
  // second time.
  out.setDevicePixelRatio(devicePixelRatio);
  return out;
}

QIcon icon(const QString& symbol, QColor color) {
  QIcon result;
  for (int size : {16, 24, 32, 64}) result.addPixmap(pixmap(symbol, size, 1.0, color));
  return result;
}

QPixmap look(const QString& lookName, int size, qreal devicePixelRatio, QColor color) {
  // Bundled images through the looks' painter; symbols through the application's glyph table.
  if (lookName.startsWith(QLatin1String("bundle:")))
    return lookPixmap(LookIcon{lookName, qreal(size)}, color, devicePixelRatio);
  return pixmap(lookName, size, devicePixelRatio, color);
}

}  // namespace vfsapp::EditorGlyphs
