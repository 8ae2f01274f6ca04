/*
 * Turns a look name into a picture by reading an SVG resource and keeping the result in a hash
 * shared by all callers. The overload with a height goes through the first one, so it resizes the
 * kept image. Its resized copies aren't kept.
 */
#include "Looks/BundledIcon.h"

#include <QHash>
#include <QImageReader>

#include "Looks/SidebarLook.h"

namespace vfsapp::BundledIcon {

namespace {
// Rendered once at this size: large enough for every place the application draws it.
constexpr int kRenderHeight = 256;
QHash<QString, QImage>& cache() {
  static QHash<QString, QImage> images;
  return images;
}
}  // namespace

std::optional<QImage> image(const QString& lookName) {
  if (SidebarLook::kindOf(lookName) != SidebarLook::NameKind::Bundle) return std::nullopt;
  // Skips the seven characters of "bundle:". A slash is refused, so the name can't point into
  // another resource folder.
  const QString key = lookName.mid(7);
  if (key.isEmpty() || key.contains(QLatin1Char('/'))) return std::nullopt;
  auto it = cache().constFind(key);
  if (it != cache().constEnd()) return *it;
  const QString path = QStringLiteral(":/vantrelfs/looks/%1.svg").arg(key);
  QImageReader reader(path);
  const QSize nominal = reader.size();
  // Small drawings are enlarged while rendering, which keeps them sharp: 48 × 24 becomes 512 ×
  // 256.
  if (nominal.isValid() && nominal.height() > 0 && nominal.height() < kRenderHeight)
    reader.setScaledSize(
        QSize(qMax(1, nominal.width() * kRenderHeight / nominal.height()), kRenderHeight));
  const QImage loaded = reader.read();
  if (loaded.isNull()) return std::nullopt;
  cache().insert(key, loaded);
  return loaded;
}

std::optional<QImage> image(const QString& lookName, int height) {
  auto base = image(lookName);
  if (!base || base->isNull() || base->height() <= 0 || height <= 0) return std::nullopt;
  // The product is taken in 64 bits so that it can't overflow, and very narrow images keep one
  // pixel of width.
  const int width = qMax(1, int(qint64(base->width()) * height / base->height()));
  return base->scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace vfsapp::BundledIcon
