// One look icon at a size: what to draw for a look name and where. The widgets' painter
// (Views/Sidebar/LookIconPainter.h: lookPixmap, lookIcon) draws it; the plan itself is plain
// data so its rules are tested without a display.
//
//   a "bundle:" image that loads   → that image, fitted into a centred square of 1.35 × size
//   an "image:" name               → the imported image (or the symbol "questionmark.square.dashed"
//                                    when it is missing), fitted into a centred square of
//                                    1.2 × size, clipped to corners of 0.2 × size
//   anything else                  → the symbol of that name at `size`, tinted by the caller
#pragma once

#include <QImage>
#include <QString>

namespace vfsapp {

struct LookIcon {
  QString name;
  qreal size = 16;
  // Pixels per point where it is drawn: imported images are decoded at the size they are drawn.
  qreal devicePixelRatio = 1.0;

  enum class Kind { Bundle, Imported, Symbol };
  struct Plan {
    Kind kind = Kind::Symbol;
    QImage image;      // Bundle and Imported with a picture
    QString symbol;    // Symbol, and Imported without a picture
    qreal frame = 0;   // side of the centred square the picture fits into
    qreal corner = 0;  // corner radius of the clip (Imported only)
  };
  Plan plan() const;
};

}  // namespace vfsapp
