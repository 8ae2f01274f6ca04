// The accent colour the user chose ("accentColor"): one shared store, read when it is made.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace vfsapp {

class AccentStore : public QObject {
  Q_OBJECT

 public:
  static AccentStore& shared();
  // "system", "orange", …, "graphite", in their order.
  static QStringList choices();
  // The colour of a choice; none for "system" (and for unknown names).
  static std::optional<QColor> color(const QString& choice);

  const QString& choice() const { return m_choice; }
  void setChoice(const QString& choice);

 Q_SIGNALS:
  void choiceChanged();

 private:
  AccentStore();
  QString m_choice;
};

}  // namespace vfsapp
