// Draws a look icon (Looks/LookIcon.h): bundle images and imported images in their own colours,
// symbols through the glyph table tinted by the caller.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "Looks/LookIcon.h"

namespace vfsapp {

// Draws `icon` centred in `box` (logical pixels).
void paintLookIcon(QPainter& painter, const QRectF& box, const LookIcon& icon, QColor tint = {});
// A square pixmap of side ceil(1.35 × size) logical pixels, sharp at `devicePixelRatio`.
QPixmap lookPixmap(const LookIcon& icon, QColor tint = {}, qreal devicePixelRatio = 1.0);
// An icon of a look name for menus and buttons (16, 24, 32 and 64 pixels).
QIcon lookIcon(const QString& lookName, QColor tint = {});

}  // namespace vfsapp
