/*
 * Turns a listed entry into an icon by reducing it to a string key and looking that up in one
 * process-wide cache. A miss builds the icon, from the desktop theme first and from the bundled
 * glyphs when the theme has none, then stores it. Folder keys carry the accent, so a new accent
 * choice misses the cache and gets a freshly tinted icon, while file icons don't depend on it.
 */
#include "Views/Widgets/Icons.h"

#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QImage>
#include <QPixmap>

#include "Stores/AccentStore.h"
#include "Views/Widgets/Glyphs.h"

namespace vfsapp::Icons {
namespace {

QHash<QString, QIcon>& cache() {
  static QHash<QString, QIcon> icons;
  return icons;
}

QIcon plainFolder() {
  QIcon themed = QIcon::fromTheme(QStringLiteral("folder"));
  return themed.isNull() ? Glyphs::icon(QStringLiteral("folder"), QColor(0x5A, 0x9B, 0xD5))
                         : themed;
}

// Matches a made-up name such as "x.pdf" by extension alone, so no file has to exist or be read.
// The theme is asked for the type's own icon, then for its generic one, and last comes the "doc"
// glyph.
QIcon typeIcon(const QString& extension) {
  QMimeDatabase db;
  QMimeType type =
      extension.isEmpty()
          ? db.mimeTypeForName(QStringLiteral("application/octet-stream"))
          : db.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
  QIcon themed = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
  return themed.isNull() ? Glyphs::icon(QStringLiteral("doc")) : themed;
}

}  // namespace

QString key(const Entry& entry, const QString& accent) {
  if (entry.isDir)
    return (entry.isBucket.value_or(false) ? QStringLiteral("<bucket>") : QStringLiteral("<dir>")) +
           accent;
  // Only the part after the last dot counts: "Backup.tar.GZ" gives "gz".
  return QFileInfo(entry.name).suffix().toLower();
}

QIcon folder(std::optional<QColor> tint) {
  QIcon base = plainFolder();
  if (!tint) return base;
  QIcon tinted;
  // The "color" blend: the tint's hue and saturation over each pixel's lightness, kept only
  // where the icon is opaque.
  for (int size : {16, 32, 64, 128}) {
    // ARGB32 keeps colour and alpha unmultiplied, one QRgb a pixel, which the row access below
    // relies on. The loops use the image's own size, since pixmap() may return another size than
    // asked.
    QImage image = base.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = QColor::fromRgba(row[x]);
        const QColor blended = QColor::fromHslF(tint->hslHueF(), tint->hslSaturationF(),
                                                pixel.lightnessF(), pixel.alphaF());
        row[x] = blended.rgba();
      }
    }
    tinted.addPixmap(QPixmap::fromImage(image));
  }
  return tinted;
}

QIcon icon(const Entry& entry) {
  const QString accent = AccentStore::shared().choice();
  const QString k = key(entry, accent);
  auto it = cache().constFind(k);
  if (it != cache().constEnd()) return *it;
  // For a file the key is the extension itself, so it goes straight to the type lookup.
  QIcon made = entry.isDir ? folder(AccentStore::color(accent)) : typeIcon(k);
  cache().insert(k, made);
  return made;
}

qsizetype cacheSize() { return cache().size(); }

}  // namespace vfsapp::Icons
