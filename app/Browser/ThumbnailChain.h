// How a file on this computer becomes a small picture: images through QImageReader (turned as
// their EXIF orientation says, scaled while decoding), PDF documents by their first page, videos
// by the ffmpegthumbnailer command (an argument list, no shell, a time limit), anything else by
// nothing (the caller shows the type's icon). The type comes from the name's extension only.
//
// Decoding is outside input at its worst (picture bombs, documents that take minutes, SVGs that
// point at other files), so it is bounded twice:
// - an image is refused before any pixel is decoded when its declared size is unknown or over
//   kMaxPixels, and an SVG is refused when it refers to anything outside itself (only "#id" and
//   "data:" references are allowed): no other file is ever opened for it;
// - the standard chain draws each image and PDF in a child process of its own
//   (ThumbnailWorker) with a time limit and an address-space limit; the child is killed at the
//   limit, or as soon as the request is dropped (stopWhen()).
//
// Every function here is safe on any thread and blocks while it works: the thumbnail service runs
// them on a pool of its own, never on the main thread.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>

namespace vfsapp {

// The kind of picture a file name's extension promises.
enum class ThumbnailKind { None, Image, Pdf, Movie, Other };

struct ThumbnailChain {
  // Draws the file at `path` (named `name`) into at most `pixels` × `pixels`; a null image when it
  // can't.
  std::function<QImage(const QString& path, const QString& name, int pixels)> draw;

  // The chain above, each image and PDF drawn in a child process.
  static ThumbnailChain standard();
  // The same links run in this process (the child's own chain).
  static ThumbnailChain inProcess();

  // The kind a name's extension (the text after its last dot) names; None when there is no
  // extension or the type database doesn't know it.
  static ThumbnailKind kindOf(const QString& name);

  // The links of the chain, each on its own, in this process.
  static QImage image(const QString& path, int pixels);
  // An image scaled down to fit `bound` (never up); null when refused or unreadable.
  static QImage image(const QString& path, QSize bound);
  static QImage pdf(const QString& path, int pixels);
  // The thumbnailer is given at most `limitMs` before it is ended.
  static QImage movie(const QString& path, int pixels, int limitMs = kMovieLimitMs);

  // Whether the SVG text refers only to itself (no file, no address); compressed SVGs can't be
  // checked and count as not.
  static bool selfContainedSvg(const QByteArray& text);

  // Work on this thread is given up (its child killed) once `*stop` is true; null: never. The
  // thumbnail service sets it around each drawing.
  static void stopWhen(const std::atomic_bool* stop);
  static bool stopped();

  static constexpr int kMovieLimitMs = 15000;
  // Images declaring more pixels than this are not decoded at all (100 megapixels: a large
  // camera's photo still passes; 20000 × 20000 doesn't).
  static constexpr qint64 kMaxPixels = 100'000'000;
  // SVG text longer than this isn't read.
  static constexpr qint64 kMaxSvgBytes = 8 * 1024 * 1024;
};

}  // namespace vfsapp
