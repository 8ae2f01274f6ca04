#include "Stores/AccentStore.h"

#include "Appearance/AccentChoice.h"
#include "Platform/Preferences.h"

namespace vfsapp {

AccentStore& AccentStore::shared() {
  static AccentStore* store = new AccentStore;  // lives until the process ends
  return *store;
}

QStringList AccentStore::choices() {
  QStringList ids;
  for (const AccentChoice& c : AccentChoice::all()) ids.append(c.id());
  return ids;
}

std::optional<QColor> AccentStore::color(const QString& choice) {
  const auto found = AccentChoice::fromId(choice);
  return found ? found->color() : std::nullopt;
}

QString AccentStore::stored() {
  // Only an exact id counts; a missing, empty or unknown value ("Grape") is the system accent.
  const auto found =
      AccentChoice::fromId(Preferences::text(QString::fromLatin1(Preferences::kAccentColor)));
  return found ? found->id() : AccentChoice::system().id();
}

AccentStore::AccentStore() : m_choice(stored()) {}

void AccentStore::resetShared() {
  AccentStore& store = shared();
  const QString value = stored();
  if (value == store.m_choice) return;
  store.m_choice = value;
  Q_EMIT store.choiceChanged();
}

void AccentStore::setChoice(const QString& choice) {
  const auto found = AccentChoice::fromId(choice);
  const QString value = found ? found->id() : AccentChoice::system().id();
  // Every pick is written, the same one again too ("system" is stored as a text, never removed);
  // only a real change is announced.
  Preferences::setText(QString::fromLatin1(Preferences::kAccentColor), value);
  if (value == m_choice) return;
  m_choice = value;
  Q_EMIT choiceChanged();
}

}  // namespace vfsapp
