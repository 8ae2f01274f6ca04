// The engine's description of a provider's connection form: the reply of "presets".
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "Client/Codec.h"

namespace vfsapp {

struct Choice {
  QString value;
  std::optional<QString> label;
  std::optional<QString> provider;  // a provider filter (matchProvider)

  static void members(auto& self, auto& v) {
    v("value", self.value);
    v("label", self.label);
    v("provider", self.provider);
  }
  bool operator==(const Choice&) const = default;
};

struct Field {
  QString key;
  QString label;
  std::optional<QString> help;
  QString kind;  // "text", "secret", "bool", "number", "choice", "file"
  std::optional<bool> required;
  std::optional<QString> defaultValue;  // JSON key "default"
  std::optional<QString> placeholder;
  std::optional<QList<Choice>> choices;
  std::optional<bool> exclusive;
  std::optional<QString> provider;
  std::optional<bool> advanced;
  std::optional<QString> needs;  // the key of a field that must have a value for this one to show

  static void members(auto& self, auto& v) {
    v("key", self.key);
    v("label", self.label);
    v("help", self.help);
    v("kind", self.kind);
    v("required", self.required);
    v("default", self.defaultValue);
    v("placeholder", self.placeholder);
    v("choices", self.choices);
    v("exclusive", self.exclusive);
    v("provider", self.provider);
    v("advanced", self.advanced);
    v("needs", self.needs);
  }
  bool operator==(const Field&) const = default;
  const QString& identity() const { return key; }
};

struct Preset {
  QString id;  // every entry of Presets::backends has the id "custom"
  QString label;
  QString description;
  QString backend;
  QString symbol;
  QList<Field> fields;
  std::optional<StringMap> fixed;

  static void members(auto& self, auto& v) {
    v("id", self.id);
    v("label", self.label);
    v("description", self.description);
    v("backend", self.backend);
    v("symbol", self.symbol);
    v("fields", self.fields);
    v("fixed", self.fixed);
  }
  bool operator==(const Preset&) const = default;
  const QString& identity() const { return id; }
};

struct Presets {
  QList<Preset> presets;
  QList<Preset> backends;

  static void members(auto& self, auto& v) {
    v("presets", self.presets);
    v("backends", self.backends);
  }
};

inline size_t qHash(const Choice& c, size_t seed = 0) { return codec::hashRecord(c, seed); }
inline size_t qHash(const Field& f, size_t seed = 0) { return codec::hashRecord(f, seed); }
inline size_t qHash(const Preset& p, size_t seed = 0) { return codec::hashRecord(p, seed); }

// Whether a field or choice with the provider filter `filter` applies to `provider`: an absent or
// empty filter applies to all; a leading "!" negates; the rest is split at "," (empty pieces
// dropped), each piece trimmed of spaces and tabs and compared exactly.
bool matchProvider(const std::optional<QString>& filter, const QString& provider);

}  // namespace vfsapp
