#include "Browser/ThumbnailChain.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "Browser/ThumbnailWorker.h"

namespace vfsapp {

namespace {

thread_local const std::atomic_bool* t_stop = nullptr;

bool inherits(const QMimeType& type, const char* name) {
  return type.inherits(QString::fromLatin1(name));
}

}  // namespace

ThumbnailKind ThumbnailChain::kindOf(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || dot == name.size() - 1) return ThumbnailKind::None;
  static const QMimeDatabase db;
  const QMimeType type = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return ThumbnailKind::None;
  if (type.name().startsWith(QLatin1String("image/"))) return ThumbnailKind::Image;
  if (inherits(type, "application/pdf")) return ThumbnailKind::Pdf;
  if (type.name().startsWith(QLatin1String("video/"))) return ThumbnailKind::Movie;
  return ThumbnailKind::Other;
}

void ThumbnailChain::stopWhen(const std::atomic_bool* stop) { t_stop = stop; }

bool ThumbnailChain::stopped() { return t_stop && t_stop->load(); }

bool ThumbnailChain::selfContainedSvg(const QByteArray& text) {
  // gzip: the reader would inflate it; a check can't see inside, so it isn't drawn.
  if (text.startsWith("\x1f\x8b")) return false;
  QXmlStreamReader xml(text);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    for (const QXmlStreamAttribute& attribute : xml.attributes()) {
      if (attribute.name() != QLatin1String("href")) continue;
      const QStringView value = attribute.value().trimmed();
      if (!value.startsWith(QLatin1Char('#')) &&
          !value.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return false;
    }
  }
  return !xml.hasError();
}

QImage ThumbnailChain::image(const QString& path, int pixels) {
  return image(path, QSize(pixels, pixels));
}

QImage ThumbnailChain::image(const QString& path, QSize bound) {
  if (bound.isEmpty()) return {};
  // Not a FIFO, a device or a folder: those never end or never begin.
  if (!QFileInfo(path).isFile()) return {};
  QImageReader reader(path);
  reader.setAutoTransform(true);
  reader.setAllocationLimit(int(kMaxPixels * 4 / (1024 * 1024)) + 1);
  const QByteArray format = reader.format().toLower();
  QByteArray svg;
  QBuffer svgBuffer(&svg);
  if (format == "svg" || format == "svgz") {
    // Read whole and checked before the SVG reader sees it: it would open any file an <image>
    // names, relative to the folder or to the working folder.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSvgBytes) return {};
    svg = file.read(kMaxSvgBytes + 1);
    if (svg.size() > kMaxSvgBytes || !selfContainedSvg(svg)) return {};
    svgBuffer.open(QIODevice::ReadOnly);
    reader.setDevice(&svgBuffer);
    reader.setFormat(format);
  }
  // The size it declares decides before any pixel is decoded: a few hundred bytes can claim
  // 20000 × 20000, and decoders that can't scale (progressive JPEG) would allocate it all.
  QSize size = reader.size();
  if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > kMaxPixels)
    return {};
  if (size.width() > bound.width() || size.height() > bound.height()) {
    // Orientations 5 to 8 swap width and height: scale within the bound either way.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize fit = turned ? bound.transposed() : bound;
    size.scale(fit, Qt::KeepAspectRatio);
    reader.setScaledSize(size.expandedTo(QSize(1, 1)));
  }
  QImage picture = reader.read();
  if (!picture.isNull() && (picture.width() > bound.width() || picture.height() > bound.height()))
    picture = picture.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return picture;
}

QImage ThumbnailChain::pdf(const QString& path, int pixels) {
  if (!QFileInfo(path).isFile()) return {};
  // The document lives and dies inside this call, on this thread.
  QPdfDocument document;
  if (document.load(path) != QPdfDocument::Error::None || document.pageCount() < 1) return {};
  QSizeF page = document.pagePointSize(0);
  if (page.isEmpty()) return {};
  page.scale(pixels, pixels, Qt::KeepAspectRatio);
  QImage picture = document.render(0, page.toSize().expandedTo(QSize(1, 1)));
  if (picture.isNull()) return {};
  // Pages are drawn on white, as paper.
  QImage paper(picture.size(), QImage::Format_ARGB32_Premultiplied);
  paper.fill(Qt::white);
  {
    QPainter painter(&paper);
    painter.drawImage(0, 0, picture);
  }
  return paper;
}

QImage ThumbnailChain::movie(const QString& path, int pixels, int limitMs) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("ffmpegthumbnailer"));
  if (program.isEmpty() || !QFileInfo(path).isFile()) return {};
  QTemporaryDir dir;
  if (!dir.isValid()) return {};
  const QString out = dir.filePath(QStringLiteral("frame.png"));
  // The file name is one argument of its own: nothing in it reaches a shell.
  if (!ThumbnailWorker::run(
          program,
          {QStringLiteral("-i"), path, QStringLiteral("-o"), out, QStringLiteral("-s"),
           QString::number(pixels), QStringLiteral("-c"), QStringLiteral("png")},
          limitMs, 64 * 1024, nullptr))
    return {};
  return image(out, pixels);
}

ThumbnailChain ThumbnailChain::inProcess() {
  return {[](const QString& path, const QString& name, int pixels) -> QImage {
    switch (kindOf(name)) {
      case ThumbnailKind::Image:
        return image(path, pixels);
      case ThumbnailKind::Pdf:
        return pdf(path, pixels);
      case ThumbnailKind::Movie:
        return movie(path, pixels);
      case ThumbnailKind::None:
      case ThumbnailKind::Other:
        break;
    }
    return {};
  }};
}

ThumbnailChain ThumbnailChain::standard() {
  return {[](const QString& path, const QString& name, int pixels) -> QImage {
    switch (const ThumbnailKind kind = kindOf(name)) {
      case ThumbnailKind::Image:
      case ThumbnailKind::Pdf:
        if (!QFileInfo(path).isFile()) return {};
        return ThumbnailWorker::draw(kind, path, QSize(pixels, pixels));
      case ThumbnailKind::Movie:
        // Already a child of its own, under its own limit.
        return movie(path, pixels);
      case ThumbnailKind::None:
      case ThumbnailKind::Other:
        break;
    }
    return {};
  }};
}

}  // namespace vfsapp
