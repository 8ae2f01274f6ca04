#include "Client/LineReader.h"

namespace vfsapp {

QList<QByteArray> LineReader::append(const QByteArray& bytes) {
  m_buffer.append(bytes);
  QList<QByteArray> lines;
  qsizetype start = 0;
  for (qsizetype nl = m_buffer.indexOf('\n'); nl >= 0; nl = m_buffer.indexOf('\n', start)) {
    if (nl > start) lines.append(m_buffer.mid(start, nl - start));
    start = nl + 1;
  }
  m_buffer.remove(0, start);
  return lines;
}

}  // namespace vfsapp
