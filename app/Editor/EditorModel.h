// The connection editor's state and rules, without widgets: what the form is loaded with for its
// target, the provider chosen on the picker, which fields show (provider filters, advanced
// fields), how each field's row reads and writes its value, the secrets typed or cleared, the R2
// sign-in and the exact requests sent to test and save. The sheet draws this and forwards the
// user's input; test and save themselves are EditorActions.
//
// Secrets: a secret's text lives in `values` only from the moment it is typed until the sheet
// goes, is sent only when typed in this sheet, and is never offered as anything a view could
// show but the secure field it was typed into. Stored secrets are never loaded.
#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "Client/Api/Connections.h"
#include "Editor/EditorTarget.h"
#include "Records/Preset.h"

namespace vfsapp {

class EditorModel : public QObject {
  Q_OBJECT

 public:
  struct TestResult {
    bool ok = false;
    QString message;
    bool operator==(const TestResult&) const = default;
  };

  // The Cloudflare domain of R2's S3 endpoints.
  static constexpr const char* kR2Domain = "cloudflarestorage.com";
  // How many offered choices a suggestion menu lists.
  static constexpr int kSuggestionLimit = 60;

  explicit EditorModel(EditorTarget target, QObject* parent = nullptr);

  // ---- target ----
  const EditorTarget& target() const { return m_target; }
  // The listed connection of edit, duplicate and editRclone.
  std::optional<ConnectionItem> source() const { return m_target.source(); }
  // Whether a listed connection is changed in place (edit, editRclone).
  bool editsExisting() const { return m_target.edited().has_value(); }
  bool editsRclone() const { return m_target.kind() == EditorTarget::Kind::EditRclone; }

  // ---- presets ----
  // The engine's presets as they are now; the picker follows them, a loaded form doesn't.
  void setPresets(const std::optional<Presets>& presets);
  const std::optional<Presets>& presets() const { return m_presets; }
  // The picker's cards: the provider presets in the engine's order, then "Other rclone backend"
  // when there is any backend. Empty while the presets are absent.
  QList<Preset> cards() const;
  // The "custom" preset of one entry of the backend list.
  static Preset customPreset(const Preset& backend);
  // The look name of a preset's icon.
  static QString lookName(const Preset& preset);

  // Fills the form from the target, once; later calls do nothing. Remotes of rclone.conf start
  // in the folder remembered for them.
  void load();
  bool loaded() const { return m_loaded; }

  // ---- the form ----
  const std::optional<Preset>& preset() const { return m_preset; }
  void choose(const Preset& preset);
  // "Back": the picker again; name, values and secrets stay.
  void back();
  bool offersBack() const { return !source().has_value(); }
  // The backends offered by the "Backend" choice of a custom preset, and choosing one (which
  // empties the values). Choosing an unknown backend does nothing.
  QStringList backends() const;
  void chooseBackend(const QString& backend);
  bool backendChoiceEnabled() const { return !editsExisting(); }

  QString title() const;
  QString primaryLabel() const;
  // "Goes in <group path>" for a new connection in a group, given the group's path.
  std::optional<QString> groupNote(const QString& groupPath) const;

  const QString& name() const { return m_name; }
  void setName(const QString& name);
  const QString& root() const { return m_root; }
  void setRoot(const QString& root);

  // The text held for a field's key (empty when none) and whether there is an entry at all.
  QString value(const QString& key) const { return m_values.value(key); }
  bool hasValue(const QString& key) const { return m_values.contains(key); }
  // The keys that hold a value (secrets typed in this sheet included); values themselves only
  // through value().
  QStringList valueKeys() const { return m_values.keys(); }
  void setValue(const QString& key, const QString& text);

  // The provider the field and choice filters are tested against.
  QString provider() const;
  // The fields of `preset` shown now, in its order.
  QList<Field> visible(const Preset& preset) const;
  QList<Field> visibleFields() const { return m_preset ? visible(*m_preset) : QList<Field>{}; }
  bool hasAdvancedFields() const;
  // Whether the field's `needs` (another field that must have a value first) is met.
  bool needsMet(const Field& field) const;
  bool showAdvanced() const { return m_showAdvanced; }
  void setShowAdvanced(bool on);

  // ---- rows ----
  static QString rowLabel(const Field& field);
  static QString prompt(const Field& field);
  static QString choiceText(const Choice& choice);
  // A picker (exclusive or "provider") instead of a text field with suggestions.
  static bool isPicker(const Field& field);
  // The field's choices the current provider is offered, in order.
  QList<Choice> offeredChoices(const Field& field) const;
  // The picker's entries as (value, shown text): "—" for the empty value unless required.
  QList<std::pair<QString, QString>> pickerEntries(const Field& field) const;
  // The first kSuggestionLimit offered choices.
  QList<Choice> suggestions(const Field& field) const;
  bool boolValue(const Field& field) const;
  // The kinds this form knows; any other is shown as "text".
  static QString rowKind(const Field& field);

  // ---- secrets ----
  void typeSecret(const QString& key, const QString& text);
  void clearSecret(const QString& key);
  bool secretStored(const QString& key) const;
  bool offersClear(const QString& key) const;
  QString secretPrompt(const QString& key) const;
  const QSet<QString>& typedSecrets() const { return m_typedSecrets; }
  // After a save: the typed secrets are the engine's now; the form keeps none of their text.
  void forgetTypedSecrets();
  const QSet<QString>& clearedSecrets() const { return m_clearSecrets; }

  // ---- R2 sign-in ----
  // The Cloudflare account ID found in an endpoint text: the first 32 hexadecimal digits in a row,
  // lower-cased; none when there are none.
  static std::optional<QString> accountID(const QString& endpoint);
  const QString& r2Mode() const { return m_r2Mode; }
  void setR2Mode(const QString& mode);
  const QString& account() const { return m_accountID; }
  // Typed or pasted text: reduced to the bare ID when it holds one, else kept as typed.
  void setAccountText(const QString& text);
  bool isR2() const { return m_preset && m_preset->id == QLatin1String("r2"); }
  bool r2TokenSignIn() const {
    return isR2() && m_r2Mode == QLatin1String("token") && !editsRclone();
  }

  // ---- start folder and rclone.conf ----
  QString rootPrompt() const;
  QString rootFooter() const;
  QString savedInText(const QString& rclonePath) const;
  QString rcloneFooter() const;

  // ---- test and save ----
  // The request of the form; none without a provider or with an R2 account ID that isn't 32
  // characters (which sets `error`).
  std::optional<api::connections::SaveParams> params();
  // The request "connections.test" gets: a duplicate and an edited rclone.conf remote start from
  // their stored values.
  std::optional<api::connections::SaveParams> testParams();
  // The request "connections.save" gets.
  std::optional<api::connections::SaveParams> saveParams() { return params(); }
  // The request "rclone.save" gets, for an editRclone target.
  std::optional<api::connections::RcloneSaveParams> rcloneParams(const QString& version);

  bool working() const { return m_working; }
  void setWorking(bool on);
  const std::optional<TestResult>& testResult() const { return m_testResult; }
  void setTestResult(const TestResult& result);
  const std::optional<QString>& error() const { return m_error; }
  void setError(const QString& text);
  // Whether the primary button may start a save.
  bool canSave() const;

  static QString trimBlanks(const QString& text);

 Q_SIGNALS:
  // The form's shape changed: the preset, which fields show, the stored state of a secret, the R2
  // sign-in mode. The sheet lays out its rows again.
  void shapeChanged();
  // A value, the name, the start folder or the account ID changed.
  void valuesChanged();
  // working, testResult or error changed.
  void statusChanged();
  // The presets (and with them the picker's cards) changed.
  void cardsChanged();

 private:
  std::optional<Preset> presetFor(const ConnectionItem& item) const;
  const Field* field(const QString& key) const;

  EditorTarget m_target;
  std::optional<Presets> m_presets;
  std::optional<Preset> m_preset;
  QString m_name;
  QString m_root;
  StringMap m_values;
  QSet<QString> m_typedSecrets;
  QSet<QString> m_clearSecrets;
  bool m_showAdvanced = false;
  bool m_working = false;
  std::optional<TestResult> m_testResult;
  std::optional<QString> m_error;
  bool m_loaded = false;
  QString m_r2Mode = QStringLiteral("token");
  QString m_accountID;
};

}  // namespace vfsapp
