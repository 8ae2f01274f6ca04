#include "Client/LineReader.h"

namespace vfsapp {

QList<QByteArray> LineReader::append(const QByteArray& bytes) {
  QList<QByteArray> lines;
  if (m_overflowed) return lines;
  // The buffer holds no newline: only the new bytes are scanned, and the lines they complete
  // are cut from them, so a long line is never searched again with each read.
  qsizetype start = 0;
  for (qsizetype nl = bytes.indexOf('\n'); nl >= 0; nl = bytes.indexOf('\n', start)) {
    if (m_buffer.size() + (nl - start) > m_maxLine) {
      m_overflowed = true;
      m_buffer = QByteArray();
      return lines;
    }
    if (m_buffer.isEmpty()) {
      if (nl > start) lines.append(bytes.mid(start, nl - start));
    } else {
      m_buffer.append(bytes.constData() + start, nl - start);
      lines.append(std::exchange(m_buffer, QByteArray()));
    }
    start = nl + 1;
  }
  if (start < bytes.size()) {
    if (m_buffer.size() + (bytes.size() - start) > m_maxLine) {
      m_overflowed = true;
      m_buffer = QByteArray();
      return lines;
    }
    m_buffer.append(bytes.constData() + start, bytes.size() - start);
  }
  return lines;
}

void LineReader::reset() {
  m_buffer = QByteArray();
  m_overflowed = false;
}

}  // namespace vfsapp
