// Cuts the engine's output into lines: bytes up to each newline, without it. A carriage return
// before the newline stays; empty lines are skipped; an unfinished line waits for its rest.
#pragma once

#include <QByteArray>
#include <QList>

namespace vfsapp {

class LineReader {
 public:
  // Adds the bytes just read; returns the lines they completed, in order.
  QList<QByteArray> append(const QByteArray& bytes);
  // Drops an unfinished line (the child ended).
  void reset() { m_buffer.clear(); }

 private:
  QByteArray m_buffer;
};

}  // namespace vfsapp
