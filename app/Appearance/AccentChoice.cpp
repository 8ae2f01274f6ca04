/*
 * Offers a fixed list of accent colours, each known by its id alone. An id is looked up in that
 * list, and title, colour and help text are then worked out from it. The id "system" stands apart:
 * it has no colour of its own, and its help text names the platform's setting.
 */
#include "Appearance/AccentChoice.h"

#include <QHash>

#include "Platform/PlatformWords.h"

namespace vfsapp {

const QList<AccentChoice>& AccentChoice::all() {
  // Built on first use and then shared, so the returned reference stays valid for the rest of the
  // program.
  static const QList<AccentChoice> choices = [] {
    QList<AccentChoice> out;
    for (const char* id :
         {"system", "orange", "grape", "teal", "kiwi", "berry", "dandelion", "glacier", "flame",
          "blue", "purple", "pink", "red", "green", "graphite"})
      out.append(AccentChoice(QString::fromLatin1(id)));
    return out;
  }();
  return choices;
}

std::optional<AccentChoice> AccentChoice::fromId(const QString& id) {
  for (const AccentChoice& c : all())
    if (c.m_id == id) return c;
  // Ids are compared exactly, so "Teal" or an empty id finds nothing.
  return std::nullopt;
}

QString AccentChoice::title() const {
  if (isSystem()) return QStringLiteral("System");
  // "teal" becomes "Teal".
  return m_id.left(1).toUpper() + m_id.mid(1);
}

std::optional<QColor> AccentChoice::color() const {
  // The first eight are the product's own colours; the last six the desktop palette's standard
  // blue, purple, pink, red, green and gray.
  static const QHash<QString, QColor> colours{
      {QStringLiteral("orange"), QColor(245, 124, 31)},
      {QStringLiteral("grape"), QColor(125, 129, 240)},
      {QStringLiteral("teal"), QColor(16, 150, 140)},
      {QStringLiteral("kiwi"), QColor(134, 194, 50)},
      {QStringLiteral("berry"), QColor(227, 51, 110)},
      {QStringLiteral("dandelion"), QColor(245, 197, 24)},
      {QStringLiteral("glacier"), QColor(0, 173, 216)},
      {QStringLiteral("flame"), QColor(205, 59, 44)},
      {QStringLiteral("blue"), QColor(0, 122, 255)},
      {QStringLiteral("purple"), QColor(175, 82, 222)},
      {QStringLiteral("pink"), QColor(255, 45, 85)},
      {QStringLiteral("red"), QColor(255, 59, 48)},
      {QStringLiteral("green"), QColor(52, 199, 89)},
      {QStringLiteral("graphite"), QColor(142, 142, 147)},
  };
  auto it = colours.constFind(m_id);
  // "system" ends here, as would an id added to all() without a row in this table.
  if (it == colours.constEnd()) return std::nullopt;
  return *it;
}

QString AccentChoice::helpText() const {
  return isSystem()
             ? QStringLiteral("System (%1)").arg(PlatformWords::word("your Mac's accent color"))
             : title();
}

}  // namespace vfsapp
