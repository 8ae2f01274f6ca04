// The symbols of the connection editor, drawn with the bundled icon font through the
// application's one glyph table, at the sizes and pixel ratios the editor needs.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace vfsapp::EditorGlyphs {

// The icon of a symbol (16 to 64 pixels) in `color` (the text colour when invalid).
QIcon icon(const QString& symbol, QColor color = {});
// A pixmap of `size` logical pixels, sharp at the device pixel ratio.
QPixmap pixmap(const QString& symbol, int size, qreal devicePixelRatio, QColor color = {});
// A preset's look ("bundle:<image>" or a symbol) at `size` logical pixels.
QPixmap look(const QString& lookName, int size, qreal devicePixelRatio, QColor color = {});

}  // namespace vfsapp::EditorGlyphs
