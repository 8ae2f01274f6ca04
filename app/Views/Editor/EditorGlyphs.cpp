#include "Views/Editor/EditorGlyphs.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPalette>

#include "Views/Sidebar/LookIconPainter.h"
#include "Views/Widgets/Glyphs.h"

namespace vfsapp::EditorGlyphs {

namespace {

// Material icon code points of the symbols the shared table doesn't hold.
char32_t codepoint(const QString& symbol) {
  static const QHash<QString, char32_t> own{
      {QStringLiteral("chevron.down"), 0xe5cf},           // expand_more
      {QStringLiteral("checkmark.circle.fill"), 0xe86c},  // check_circle
      {QStringLiteral("xmark.octagon.fill"), 0xe000},     // error
      {QStringLiteral("doc.text"), 0xe873},               // description
      {QStringLiteral("square.stack.3d.up"), 0xe53b},     // layers
      {QStringLiteral("shippingbox.and.arrow.backward"), 0xe169},
  };
  if (const auto shared = Glyphs::codepoint(symbol)) return *shared;
  return own.value(symbol, 0xe8fd);  // help_outline
}

}  // namespace

QPixmap pixmap(const QString& symbol, int size, qreal devicePixelRatio, QColor color) {
  if (!color.isValid()) color = QGuiApplication::palette().color(QPalette::WindowText);
  const int device = qMax(1, qRound(size * devicePixelRatio));
  QPixmap out(device, device);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont font(Glyphs::fontFamily());
  font.setPixelSize(device);
  painter.setFont(font);
  painter.setPen(color);
  const char32_t cp = codepoint(symbol);
  painter.drawText(out.rect(), Qt::AlignCenter, QString::fromUcs4(&cp, 1));
  painter.end();
  out.setDevicePixelRatio(devicePixelRatio);
  return out;
}

QIcon icon(const QString& symbol, QColor color) {
  QIcon result;
  for (int size : {16, 24, 32, 64}) result.addPixmap(pixmap(symbol, size, 1.0, color));
  return result;
}

QPixmap look(const QString& lookName, int size, qreal devicePixelRatio, QColor color) {
  // Bundled images through the looks' painter; symbols through this table, which also knows the
  // editor's own.
  if (lookName.startsWith(QLatin1String("bundle:")))
    return lookPixmap(LookIcon{lookName, qreal(size)}, color, devicePixelRatio);
  return pixmap(lookName, size, devicePixelRatio, color);
}

}  // namespace vfsapp::EditorGlyphs
