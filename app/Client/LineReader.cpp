#include "Client/LineReader.h"

#include <utility>

namespace vfsapp {

QByteArray LineReader::Line::joined(qsizetype room) const {
  if (pieces.size() == 1 && room == 0) return pieces.first();
  QByteArray out;
  out.reserve(size + room);
  for (const QByteArray& piece : pieces) out.append(piece);
  return out;
}

QByteArray LineReader::Line::head(qsizetype count) const {
  if (!pieces.isEmpty() && pieces.first().size() >= count) return pieces.first().left(count);
  QByteArray out;
  for (const QByteArray& piece : pieces) {
    if (out.size() >= count) break;
    out.append(piece.left(count - out.size()));
  }
  return out;
}

QList<LineReader::Line> LineReader::take(const QByteArray& bytes) {
  QList<Line> lines;
  if (m_overflowed) return lines;
  // Only the new bytes are scanned. A read with no newline in it is kept as it is (shared, not
  // copied); a line found whole in one read is cut from it.
  qsizetype start = 0;
  for (qsizetype nl = bytes.indexOf('\n'); nl >= 0; nl = bytes.indexOf('\n', start)) {
    if (m_partial.size + (nl - start) > m_maxLine) {
      overflow();
      return lines;
    }
    if (nl > start) addPiece(bytes, start, nl - start);
    if (m_partial.size > 0) lines.append(std::exchange(m_partial, Line()));
    start = nl + 1;
  }
  if (start < bytes.size()) {
    if (m_partial.size + (bytes.size() - start) > m_maxLine) {
      overflow();
      return lines;
    }
    addPiece(bytes, start, bytes.size() - start);
  }
  return lines;
}

QList<QByteArray> LineReader::append(const QByteArray& bytes) {
  QList<QByteArray> out;
  for (const Line& line : take(bytes)) out.append(line.joined());
  return out;
}

void LineReader::addPiece(const QByteArray& bytes, qsizetype from, qsizetype count) {
  // Small reads are gathered into one piece, so that a line that comes in dribbles isn't a
  // list of tiny arrays.
  if (!m_partial.pieces.isEmpty() && m_partial.pieces.last().size() < kSmallPiece)
    m_partial.pieces.last().append(bytes.constData() + from, count);
  else if (from == 0 && count == bytes.size())
    m_partial.pieces.append(bytes);
  else
    m_partial.pieces.append(bytes.mid(from, count));
  m_partial.size += count;
}

void LineReader::overflow() {
  m_overflowed = true;
  m_partial = Line();
}

void LineReader::reset() {
  m_partial = Line();
  m_overflowed = false;
}

}  // namespace vfsapp
