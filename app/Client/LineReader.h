// Cuts the engine's output into lines: bytes up to each newline, without it. A carriage return
// before the newline stays; empty lines are skipped; an unfinished line waits for its rest.
// Each byte is looked at once: a read scans only the bytes it added. A line that grows past
// the limit is never kept whole: the reader stops and says so (overflowed()).
//
// A long line is kept as the reads it came in (Line::pieces), never copied into one growing
// array: take() hands it over in its pieces, and whoever parses it joins them (a large listing's
// line is joined on a worker thread). append() hands over joined lines.
#pragma once

#include <QByteArray>
#include <QList>

namespace vfsapp {

class LineReader {
 public:
  // The longest line the engine may send (a folder of a million entries is about 200 MiB).
  static constexpr qsizetype kMaxLine = qsizetype(256) << 20;
  // Pieces of a line shorter than this take the next read's bytes in.
  static constexpr qsizetype kSmallPiece = 64 * 1024;

  // A line as the pieces it was read in, in order.
  struct Line {
    QList<QByteArray> pieces;
    qsizetype size = 0;
    // The line as one array (the piece itself when there is one), or, with room, an array whose
    // capacity holds that many more bytes after the line (for a reader that looks ahead).
    QByteArray joined(qsizetype room = 0) const;
    // Its first bytes, up to `count` (fewer when the line is shorter).
    QByteArray head(qsizetype count) const;
  };

  explicit LineReader(qsizetype maxLine = kMaxLine) : m_maxLine(maxLine) {}

  // Adds the bytes just read; returns the lines they completed, in order. Once a line has
  // grown past the limit, nothing more is read until reset().
  QList<Line> take(const QByteArray& bytes);
  // The same, each line joined.
  QList<QByteArray> append(const QByteArray& bytes);
  // A line grew past the limit.
  bool overflowed() const { return m_overflowed; }
  // Drops an unfinished line (the child ended) and the overflow.
  void reset();

 private:
  void addPiece(const QByteArray& bytes, qsizetype from, qsizetype count);
  void overflow();

  Line m_partial;  // the unfinished line
  qsizetype m_maxLine;
  bool m_overflowed = false;
};

}  // namespace vfsapp
