// What the preview panel draws for one file on this computer: an image fitted into the panel,
// a PDF, text of at most 1 MiB, or else the file's icon, kind and size with "Open with Default
// App". A file with NUL bytes isn't text, whatever its name says. Read on a worker thread, never on
// the main thread: a large image or text never stalls the window.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>

namespace vfsapp {

struct PreviewContent {
  enum class Kind { Image, Pdf, Text, Other };
  Kind kind = Kind::Other;
  QString path;
  QString name;
  QString kindName;  // the type's description ("PNG image", "Folder")
  QString mimeType;
  qint64 size = -1;  // bytes; negative for folders and unreadable files
  bool isDir = false;
  QImage image;  // Image: scaled down to fit the bound given, never up
  // Text: the whole file, read as UTF-8 (bytes that aren't valid UTF-8 read as U+FFFD), with every
  // line longer than kMaxLineChars broken into lines of that length.
  QString text;
  bool linesBroken = false;  // some line was broken

  // Text longer than this is shown as its icon and kind instead.
  static constexpr qint64 kMaxTextBytes = 1024 * 1024;
  // Longer lines are broken for display: laying out one very long line stalls any text view.
  static constexpr qsizetype kMaxLineChars = 2000;

  // Images are drawn at most this wide and high when no bound is given.
  static constexpr int kMaxImageEdge = 4096;

  // Reads the file at `path`; images are scaled down to fit `bound`. Safe on any thread.
  static PreviewContent read(const QString& path, QSize bound);
  // Reads on the shared thread pool and hands the result to `done` on `context`'s thread, unless
  // `context` is gone by then.
  static void readAsync(const QString& path, QSize bound, QObject* context,
                        std::function<void(PreviewContent)> done);
};

}  // namespace vfsapp
