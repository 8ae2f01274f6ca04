#include "Stores/AccentStore.h"

#include "Platform/Preferences.h"

namespace vfsapp {

AccentStore& AccentStore::shared() {
  static AccentStore* store = new AccentStore;  // lives until the process ends
  return *store;
}

QStringList AccentStore::choices() {
  return {QStringLiteral("system"), QStringLiteral("orange"), QStringLiteral("grape"), QStringLiteral("teal"),
          QStringLiteral("kiwi"), QStringLiteral("berry"), QStringLiteral("dandelion"), QStringLiteral("glacier"),
          QStringLiteral("flame"), QStringLiteral("blue"), QStringLiteral("purple"), QStringLiteral("pink"),
          QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("graphite")};
}

std::optional<QColor> AccentStore::color(const QString& choice) {
  static const QHash<QString, QColor> colours{
      {QStringLiteral("orange"), QColor(0xF2, 0x8C, 0x28)},    {QStringLiteral("grape"), QColor(0x7B, 0x4B, 0xB7)},
      {QStringLiteral("teal"), QColor(0x1F, 0x9E, 0x9A)},      {QStringLiteral("kiwi"), QColor(0x7C, 0xB3, 0x42)},
      {QStringLiteral("berry"), QColor(0xC2, 0x2E, 0x6B)},     {QStringLiteral("dandelion"), QColor(0xF5, 0xC2, 0x1B)},
      {QStringLiteral("glacier"), QColor(0x6C, 0xB8, 0xD9)},   {QStringLiteral("flame"), QColor(0xE2, 0x4A, 0x1E)},
      {QStringLiteral("blue"), QColor(0x00, 0x7A, 0xFF)},      {QStringLiteral("purple"), QColor(0xAF, 0x52, 0xDE)},
      {QStringLiteral("pink"), QColor(0xFF, 0x2D, 0x55)},      {QStringLiteral("red"), QColor(0xFF, 0x3B, 0x30)},
      {QStringLiteral("green"), QColor(0x34, 0xC7, 0x59)},     {QStringLiteral("graphite"), QColor(0x8E, 0x8E, 0x93)},
  };
  auto it = colours.constFind(choice);
  if (it == colours.constEnd()) return std::nullopt;
  return *it;
}

QString AccentStore::stored() {
  const QString value = Preferences::text(QString::fromLatin1(Preferences::kAccentColor));
  return choices().contains(value) ? value : QStringLiteral("system");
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
  const QString value = choices().contains(choice) ? choice : QStringLiteral("system");
  if (value == m_choice) return;
  m_choice = value;
  Preferences::setText(QString::fromLatin1(Preferences::kAccentColor), value);
  Q_EMIT choiceChanged();
}

}  // namespace vfsapp
