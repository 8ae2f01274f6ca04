/*
 * Walks the text once: a line break, and at last the end of the text, closes a piece, which is
 * trimmed and kept only when something remains.
 */
#include "Helpers/Lines.h"

namespace vfsapp {
namespace {

bool isLineBreak(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

bool isBlank(QChar c) { return c.unicode() == 0x0009 || c.category() == QChar::Separator_Space; }

}  // namespace

QStringList lines(const QString& text) {
  QStringList result;
  qsizetype start = 0;
  auto take = [&](qsizetype end) {
    qsizetype a = start, b = end;
    while (a < b && isBlank(text.at(a))) ++a;
    while (b > a && isBlank(text.at(b - 1))) --b;
    if (b > a) result.append(text.mid(a, b - a));
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!isLineBreak(text.at(i))) continue;
    // CR LF closes two pieces, but the one between CR and LF is empty and dropped.
    take(i);
    start = i + 1;
  }
  take(text.size());
  return result;
}

}  // namespace vfsapp
