// Cuts the engine's output into lines: bytes up to each newline, without it. A carriage return
// before the newline stays; empty lines are skipped; an unfinished line waits for its rest.
// Each byte is looked at once: a read scans only the bytes it added. A line that grows past
// the limit is never kept whole: the reader stops and says so (overflowed()).
#pragma once

#include <QByteArray>
#include <QList>

namespace vfsapp {

class LineReader {
 public:
  // The longest line the engine may send (a folder of a million entries is about 200 MiB).
  static constexpr qsizetype kMaxLine = qsizetype(256) << 20;

  explicit LineReader(qsizetype maxLine = kMaxLine) : m_maxLine(maxLine) {}

  // Adds the bytes just read; returns the lines they completed, in order. Once a line has
  // grown past the limit, nothing more is read until reset().
  QList<QByteArray> append(const QByteArray& bytes);
  // A line grew past the limit.
  bool overflowed() const { return m_overflowed; }
  // Drops an unfinished line (the child ended) and the overflow.
  void reset();

 private:
  QByteArray m_buffer;  // the unfinished line
  qsizetype m_maxLine;
  bool m_overflowed = false;
};

}  // namespace vfsapp
