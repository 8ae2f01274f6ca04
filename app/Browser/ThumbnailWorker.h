// Pictures drawn in a child process: the program vantrelfs-thumbnailer (ThumbnailWorker::main)
// decodes images and first pages of PDFs under an address-space limit, one request after another
// from its standard input, and writes the pixels to its standard output. Each thread that draws
// keeps one such child for its pictures; it waits for each picture with a time limit and kills
// the child at the limit, when the caller's work is stopped (ThumbnailChain::stopWhen), or when
// the child writes more than the picture asked for (the next picture starts a new child). A
// decode that hangs (a FIFO, a document that takes minutes) or eats memory costs a killed
// child, never a thread, the window or the application's exit.
//
// draw() blocks: worker threads only.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include "Browser/ThumbnailChain.h"

namespace vfsapp {

class ThumbnailWorker {
 public:
  // The child's time for one picture, and its address space.
  static constexpr int kLimitMs = 20000;
  static constexpr qint64 kMemoryBytes = 1024LL * 1024 * 1024;

  // VANTRELFS_THUMBNAILER when set, else the program installed beside the application, else the
  // one of this build tree; empty when there is none.
  static QString program();

  // Draws an Image or Pdf file into `bound` in a child; null when it can't, took longer than
  // `limitMs` or was stopped.
  static QImage draw(ThumbnailKind kind, const QString& path, QSize bound, int limitMs = kLimitMs);

  // Runs `program` with `arguments` (no shell, standard input empty, standard error dropped)
  // until it ends, `limitMs` pass, the thread's work is stopped or its output passes
  // `maxOutput` bytes (then it is killed). True when it ended by itself with exit code 0.
  static bool run(const QString& program, const QStringList& arguments, int limitMs,
                  qint64 maxOutput, QByteArray* output);

  // The child program: "vantrelfs-thumbnailer serve"; each request is a line
  // "image|pdf <width> <height> <bytes of the path>" followed by the path, each answer "VFT1",
  // width and height (32 bits, little-endian; 0 × 0 when there is no picture) and the pixels
  // (ARGB32 premultiplied, rows without padding).
  static int main(int argc, char** argv);
};

}  // namespace vfsapp
