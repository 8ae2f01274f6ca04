#include "Browser/ThumbnailChain.h"

#include <QEventLoop>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

namespace vfsapp {

namespace {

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

QImage ThumbnailChain::image(const QString& path, int pixels) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  QSize size = reader.size();
  if (size.isValid() && (size.width() > pixels || size.height() > pixels)) {
    // Orientations 5 to 8 swap width and height; the bound is square, so the scale is the same.
    size.scale(pixels, pixels, Qt::KeepAspectRatio);
    reader.setScaledSize(size.expandedTo(QSize(1, 1)));
  }
  QImage picture = reader.read();
  if (!picture.isNull() && (picture.width() > pixels || picture.height() > pixels))
    picture = picture.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return picture;
}

QImage ThumbnailChain::pdf(const QString& path, int pixels) {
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
  if (program.isEmpty()) return {};
  QTemporaryDir dir;
  if (!dir.isValid()) return {};
  const QString out = dir.filePath(QStringLiteral("frame.png"));
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setStandardInputFile(QProcess::nullDevice());
  QEventLoop loop;
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, [&] { process.kill(); });
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) loop.quit();
  });
  // The file name is one argument of its own: nothing in it reaches a shell.
  process.start(program,
                {QStringLiteral("-i"), path, QStringLiteral("-o"), out, QStringLiteral("-s"),
                 QString::number(pixels), QStringLiteral("-c"), QStringLiteral("png")});
  if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart) {
    limit.start(limitMs);
    if (process.state() != QProcess::NotRunning) loop.exec();
  }
  if (process.state() != QProcess::NotRunning) {
    process.kill();
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning) loop.exec();
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
  return image(out, pixels);
}

ThumbnailChain ThumbnailChain::standard() {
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

}  // namespace vfsapp
