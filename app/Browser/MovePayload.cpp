/*
 * Turns dragged paths into plain text and back, and words the paste command. encode() and decode()
 * must agree on the line order: prefix, connection, then paths.
 */
#include "Browser/MovePayload.h"

#include "Browser/PathRules.h"

namespace vfsapp {

QString MovePayload::encode(const QString& connection, const QStringList& paths) {
  QStringList lines{kPrefix, connection};
  lines += paths;
  return lines.join(QLatin1Char('\n'));
}

std::optional<MovePayload> MovePayload::decode(const QString& text) {
  // The line feed belongs to the comparison, so a first line that merely begins with the prefix is
  // refused.
  const QString head = kPrefix + QLatin1Char('\n');
  if (!text.startsWith(head)) return std::nullopt;
  QStringList pieces = text.mid(head.size()).split(QLatin1Char('\n'), Qt::KeepEmptyParts);
  // Text with a connection but no path line gives one piece and is refused; "c1", "a/b", "c" gives
  // connection "c1" and two paths.
  if (pieces.size() < 2) return std::nullopt;
  MovePayload payload;
  payload.connection = pieces.takeFirst();
  payload.paths = std::move(pieces);
  return payload;
}

QString pasteTitle(const Clipboard& clipboard, const std::optional<QString>& into) {
  const QString what = clipboard.paths.size() == 1
                           ? QStringLiteral("\u201C") +
                                 PathRules::lastComponent(clipboard.paths.first()) +
                                 QStringLiteral("\u201D")
                           : QString::number(clipboard.paths.size()) + QStringLiteral(" Items");
  QString title = (clipboard.move ? QStringLiteral("Move ") : QStringLiteral("Paste ")) + what;
  if (into) title += QStringLiteral(" into \u201C") + *into + QStringLiteral("\u201D");
  return title;
}

}  // namespace vfsapp
