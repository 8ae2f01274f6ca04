// The fifteen accent colours the user can give the application instead of the desktop's own,
// by their stored ids ("system", "orange", …, "graphite"), in the order the picker shows them.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

namespace vfsapp {

class AccentChoice {
 public:
  // Every choice, in order.
  static const QList<AccentChoice>& all();
  // The choice whose id is exactly `id` (case counts); none for any other text.
  static std::optional<AccentChoice> fromId(const QString& id);
  static AccentChoice system() { return all().first(); }

  const QString& id() const { return m_id; }
  // "System"; else the id with its first letter in upper case.
  QString title() const;
  // The colour; none for "system" (the desktop's own accent stays in force).
  std::optional<QColor> color() const;
  // The picker's help text: "System (<the platform's words for the desktop accent>)" or the title.
  QString helpText() const;
  bool isSystem() const { return m_id == QLatin1String("system"); }

  bool operator==(const AccentChoice& other) const { return m_id == other.m_id; }

 private:
  explicit AccentChoice(QString id) : m_id(std::move(id)) {}
  QString m_id;
};

}  // namespace vfsapp
