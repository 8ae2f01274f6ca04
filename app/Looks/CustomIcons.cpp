#include "Looks/CustomIcons.h"

#include <QBuffer>
#include <QCache>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>
#include <QUuid>
#include <QXmlStreamReader>

#include "Helpers/RegularFile.h"
#include "Looks/SidebarLook.h"
#include "Platform/AppIdentity.h"

namespace vfsapp::CustomIcons {

namespace {

const QString kNotAnImage = QStringLiteral("That file isn't an image VantrelFS can show.");

// Whether a reference stays inside the document: a fragment ("#id") or inline data.
bool inside(QStringView target) {
  target = target.trimmed();
  return target.startsWith(u'#') || target.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

// Every url(...) in a style text points inside the document, and nothing is imported.
bool styleStaysInside(QStringView style) {
  if (style.contains(QLatin1String("@import"), Qt::CaseInsensitive)) return false;
  qsizetype at = 0;
  while ((at = style.indexOf(QLatin1String("url("), at, Qt::CaseInsensitive)) >= 0) {
    at += 4;
    QStringView rest = style.mid(at).trimmed();
    if (rest.startsWith(u'"') || rest.startsWith(u'\'')) rest = rest.mid(1);
    if (!inside(rest)) return false;
  }
  return true;
}

// An SVG that draws only what it holds: links (href, xlink:href), styles and entities never
// name another file or address. A document that doesn't parse is refused too.
bool svgStaysInside(const QByteArray& data) {
  QXmlStreamReader xml(data);
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::DTD:
        // Entities declared SYSTEM or PUBLIC come from outside. (The document type's own
        // identifier names the SVG grammar, which is never fetched.)
        for (const auto& entity : xml.entityDeclarations())
          if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty()) return false;
        break;
      case QXmlStreamReader::StartElement:
        for (const QXmlStreamAttribute& attribute : xml.attributes()) {
          if (attribute.name() == QLatin1String("href") && !inside(attribute.value())) return false;
          if (!styleStaysInside(attribute.value())) return false;
        }
        break;
      case QXmlStreamReader::Characters:
        if (!styleStaysInside(xml.text())) return false;
        break;
      case QXmlStreamReader::ProcessingInstruction:
        if (xml.processingInstructionTarget() == QLatin1String("xml-stylesheet")) return false;
        break;
      default:
        break;
    }
  }
  return !xml.hasError();
}

struct Checked {
  QString refusal;
  QByteArray format;
  QSize size;
};

// `decode`: the image is read as well, to see that it reads at all (a caller that reads it next
// anyway leaves that to its own read).
Checked check(const QByteArray& data, bool decode = true) {
  Checked c;
  if (data.size() > kMaxBytes) {
    c.refusal = QStringLiteral("That image is over 2 MB.");
    return c;
  }
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  c.format = reader.format();
  if (c.format.isEmpty()) {
    c.refusal = kNotAnImage;
    return c;
  }
  // A compressed SVG can't be looked into before it is drawn.
  if (c.format == "svgz") {
    c.refusal = kNotAnImage;
    return c;
  }
  if (c.format == "svg") {
    if (!svgStaysInside(data)) {
      c.refusal = QStringLiteral("That SVG refers to files outside itself.");
      return c;
    }
    // Drawn small to see that it draws at all; its nominal size can be anything.
    reader.setScaledSize(QSize(16, 16));
  } else {
    c.size = reader.size();
    if (!c.size.isValid()) {
      c.refusal = kNotAnImage;
      return c;
    }
    if (c.size.width() > kMaxSide || c.size.height() > kMaxSide) {
      c.refusal = QStringLiteral("That image is larger than %1 × %1 pixels.").arg(kMaxSide);
      return c;
    }
  }
  if (decode && reader.read().isNull()) c.refusal = kNotAnImage;
  return c;
}

// Decoded images by file name and side. Imported files are never rewritten (each import takes a
// new name), so an entry stays right for the whole run; a missing file is kept as a null image.
QCache<QString, QImage>& decoded() {
  static QCache<QString, QImage> cache(32 * 1024 * 1024);  // cost: bytes of the images
  return cache;
}

}  // namespace

QString folder() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return QDir(data).filePath(AppIdentity::appId() + QStringLiteral("/Sidebar Icons"));
}

QString refusal(const QByteArray& data) { return check(data).refusal; }

std::optional<QImage> image(const QString& lookName, int side) {
  if (SidebarLook::kindOf(lookName) != SidebarLook::NameKind::Image) return std::nullopt;
  const QString file = lookName.mid(6);
  if (file.isEmpty() || file.contains(QLatin1Char('/')) || file == QLatin1String("..") ||
      file == QLatin1String("."))
    return std::nullopt;
  const QString key = file + u'@' + QString::number(qMax(0, side));
  if (const QImage* kept = decoded().object(key))
    return kept->isNull() ? std::nullopt : std::optional<QImage>(*kept);

  QImage loaded;
  const RegularFile read = RegularFile::read(QDir(folder()).filePath(file), kMaxBytes);
  if (read.data) {
    // Read once, at the size drawn: a file that doesn't read is refused by that read.
    const Checked checked = check(*read.data, false);
    if (checked.refusal.isEmpty()) {
      QBuffer buffer;
      buffer.setData(*read.data);
      buffer.open(QIODevice::ReadOnly);
      QImageReader reader(&buffer, checked.format);
      const QSize natural = checked.format == "svg" ? reader.size() : checked.size;
      if (side > 0 && natural.isValid() && !natural.isEmpty())
        reader.setScaledSize(natural.scaled(side, side, Qt::KeepAspectRatio));
      else if (side > 0)
        reader.setScaledSize(QSize(side, side));
      loaded = reader.read();
    }
  }
  const qsizetype cost = qMax<qsizetype>(1, loaded.sizeInBytes());
  decoded().insert(key, new QImage(loaded), cost);
  if (loaded.isNull()) return std::nullopt;
  return loaded;
}

Imported importFile(const QString& path) {
  // Never more than one byte past the limit is of interest: that is enough to refuse the file.
  const RegularFile in = RegularFile::read(path, kMaxBytes);
  if (in.tooLarge) return {std::nullopt, QStringLiteral("That image is over 2 MB.")};
  if (!in.data) {
    if (!in.error.isEmpty()) return {std::nullopt, in.error};
    return {std::nullopt, QStringLiteral("The file “%1” doesn't exist.").arg(path)};
  }
  const QByteArray& data = *in.data;
  if (const QString why = refusal(data); !why.isEmpty()) return {std::nullopt, why};

  const QString target = folder();
  if (!QDir().mkpath(target))
    return {std::nullopt, QStringLiteral("The folder “%1” couldn't be created.").arg(target)};
  QString extension = QFileInfo(path).suffix().toLower();
  if (extension.isEmpty()) extension = QStringLiteral("png");
  const QString name =
      QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.') + extension;
  QFile out(QDir(target).filePath(name));
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    return {std::nullopt, out.errorString()};
  if (out.write(data) != data.size() || !out.flush()) {
    const QString error = out.errorString();
    out.close();
    out.remove();  // never leave half an image behind
    return {std::nullopt, error};
  }
  return {QStringLiteral("image:") + name, {}};
}

}  // namespace vfsapp::CustomIcons
