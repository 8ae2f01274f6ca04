#include "Actions/PreviewContent.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include "Async/OffThread.h"
#include "Browser/ThumbnailWorker.h"

namespace vfsapp {

namespace {

// The text with every line of more than kMaxLineChars characters broken into lines of at most
// that many (never inside a surrogate pair).
QString breakLongLines(const QString& text, bool* broken) {
  constexpr qsizetype kMax = PreviewContent::kMaxLineChars;
  QString out;
  out.reserve(text.size() + text.size() / kMax + 1);
  qsizetype lineLength = 0;
  for (const QChar c : text) {
    // The characters a text view starts a new paragraph at.
    const bool ends = c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
    if (!ends && lineLength >= kMax && !c.isLowSurrogate()) {
      out += u'\n';
      *broken = true;
      lineLength = 0;
    }
    out += c;
    lineLength = ends ? 0 : lineLength + 1;
  }
  return out;
}

}  // namespace

PreviewContent PreviewContent::read(const QString& path, QSize bound) {
  PreviewContent c;
  c.path = path;
  const QFileInfo info(path);
  c.name = info.fileName();
  c.isDir = info.isDir();
  const QMimeDatabase db;
  // Kinds by extension: the contents of a file aren't read to tell its type.
  const QMimeType mime = c.isDir ? db.mimeTypeForName(QStringLiteral("inode/directory"))
                                 : db.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
  c.mimeType = mime.name();
  c.kindName = mime.comment();
  c.size = (c.isDir || !info.exists()) ? -1 : info.size();
  if (c.isDir || !info.isReadable()) return c;

  if (mime.name() == QLatin1String("application/pdf")) {
    c.kind = Kind::Pdf;
    return c;
  }
  if (mime.name().startsWith(QLatin1String("image/")) && info.isFile()) {
    // Decoded in a child under a time and memory limit, refused over the pixel budget
    // (Browser/ThumbnailChain.h): a picture bomb costs a killed child.
    QImage image = ThumbnailWorker::draw(
        ThumbnailKind::Image, path, bound.isValid() ? bound : QSize(kMaxImageEdge, kMaxImageEdge));
    if (!image.isNull()) {
      c.kind = Kind::Image;
      c.image = std::move(image);
      return c;
    }
  }
  if (mime.inherits(QStringLiteral("text/plain")) && c.size <= kMaxTextBytes) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = file.read(kMaxTextBytes + 1);
      if (bytes.size() <= kMaxTextBytes && !bytes.contains('\0')) {
        // Not valid UTF-8: those bytes read as U+FFFD, the rest as it is.
        c.text = breakLongLines(QString::fromUtf8(bytes), &c.linesBroken);
        c.kind = Kind::Text;
      }
    }
  }
  return c;
}

void PreviewContent::readAsync(const QString& path, QSize bound, QObject* context,
                               std::function<void(PreviewContent)> done) {
  offThread::run(
      context, [path, bound] { return read(path, bound); }, std::move(done));
}

}  // namespace vfsapp
