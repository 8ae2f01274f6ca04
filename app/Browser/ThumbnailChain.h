// How a file on this computer becomes a small picture: images through QImageReader (turned as
// their EXIF orientation says, scaled while decoding), PDF documents by their first page, videos
// by the ffmpegthumbnailer command (an argument list, no shell, a time limit), anything else by
// nothing (the caller shows the type's icon). The type comes from the name's extension only.
//
// Every function here is safe on any thread and blocks while it works: the thumbnail service runs
// them on a pool of its own, never on the main thread.
#pragma once

#include <QImage>
#include <QString>
#include <functional>

namespace vfsapp {

// The kind of picture a file name's extension promises.
enum class ThumbnailKind { None, Image, Pdf, Movie, Other };

struct ThumbnailChain {
  // Draws the file at `path` (named `name`) into at most `pixels` × `pixels`; a null image when it
  // can't.
  std::function<QImage(const QString& path, const QString& name, int pixels)> draw;

  // The chain above.
  static ThumbnailChain standard();

  // The kind a name's extension (the text after its last dot) names; None when there is no
  // extension or the type database doesn't know it.
  static ThumbnailKind kindOf(const QString& name);

  // The links of the chain, each on its own.
  static QImage image(const QString& path, int pixels);
  static QImage pdf(const QString& path, int pixels);
  // The thumbnailer is given at most `limitMs` before it is ended.
  static QImage movie(const QString& path, int pixels, int limitMs = kMovieLimitMs);

  static constexpr int kMovieLimitMs = 15000;
};

}  // namespace vfsapp
