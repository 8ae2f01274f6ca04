// The accent colour the user chose ("accentColor"): one shared store for the whole run, made on
// first use from the stored preference. The choices themselves are Appearance/AccentChoice.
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
  // Test seam: reads the stored preference into the shared store again (choiceChanged when that
  // changes the choice). The instance stays the same, so whoever holds it keeps working.
  static void resetShared();
  // "system", "orange", …, "graphite", in their order.
  static QStringList choices();
  // The colour of a choice (AccentChoice::color); none for "system" (and for unknown names).
  static std::optional<QColor> color(const QString& choice);

  const QString& choice() const { return m_choice; }
  // Writes the preference on every call; choiceChanged only when the choice really changes. An
  // unknown id picks "system".
  void setChoice(const QString& choice);

 Q_SIGNALS:
  void choiceChanged();

 private:
  AccentStore();
  static QString stored();
  QString m_choice;
};

}  // namespace vfsapp
