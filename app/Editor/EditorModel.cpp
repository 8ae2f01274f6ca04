/*
 * Keeps the form as a chosen preset, a map from field key to text and two sets of secret keys, and
 * turns them into requests. load() copies the target's data in once; after that the setters change
 * the state and emit signals, and the const readers work out the rows from it on each call.
 * provider() and needsMet() feed the filters, so one edit can show or hide other fields. params()
 * gathers the form into a save request, which testParams() and rcloneParams() adapt. Nothing here
 * calls the engine.
 */
#include "Editor/EditorModel.h"

#include <QRegularExpression>

#include "Browser/Places.h"
#include "Platform/PlatformWords.h"

namespace vfsapp {

namespace {

// The id that customPreset() gives; presetFor() and choose() test for it, so they must agree on
// it.
const QString kCustom = QStringLiteral("custom");
const QString kProvider = QStringLiteral("provider");
const QString kSecret = QStringLiteral("secret");
const QString kTrue = QStringLiteral("true");

bool isRclone(const ConnectionItem& item) { return item.source == QLatin1String("rclone"); }

}  // namespace

EditorModel::EditorModel(EditorTarget target, QObject* parent)
    : QObject(parent), m_target(std::move(target)) {}

// ---- presets ----------------------------------------------------------------------------------

void EditorModel::setPresets(const std::optional<Presets>& presets) {
  // m_preset is a copy of its own, so replacing the list leaves the form on screen as it was.
  m_presets = presets;
  Q_EMIT cardsChanged();
}

// Copies only the parts named here. A `fixed` map of the backend entry isn't carried over, so
// provider() then depends on the values alone.
Preset EditorModel::customPreset(const Preset& backend) {
  Preset p;
  p.id = kCustom;
  p.label = backend.label;
  p.description = backend.description;
  p.backend = backend.backend;
  p.fields = backend.fields;
  p.symbol = QStringLiteral("shippingbox");
  return p;
}

QList<Preset> EditorModel::cards() const {
  QList<Preset> out;
  if (!m_presets) return out;
  out = m_presets->presets;
  if (!m_presets->backends.isEmpty()) {
    // Built from the first backend, so picking this card opens that backend's fields at once;
    // chooseBackend() switches to another.
    Preset other = customPreset(m_presets->backends.first());
    other.label = tr("Other rclone backend");
    other.description = tr("Any backend built into VantrelFS, with all of its options.");
    out.append(other);
  }
  return out;
}

QString EditorModel::lookName(const Preset& preset) {
  if (preset.id == QLatin1String("garage")) return QStringLiteral("bundle:GarageMark");
  return preset.symbol;
}

std::optional<Preset> EditorModel::presetFor(const ConnectionItem& item) const {
  if (!m_presets) return std::nullopt;
  // Custom connections all share one preset id, so the backend name tells them apart; the others
  // are found by preset id.
  if (item.preset && *item.preset == kCustom) {
    for (const Preset& b : m_presets->backends)
      if (b.backend == item.backend) return customPreset(b);
    return std::nullopt;
  }
  const QString wanted = item.preset.value_or(QString());
  for (const Preset& p : m_presets->presets)
    if (p.id == wanted) return p;
  return std::nullopt;
}

// ---- load -------------------------------------------------------------------------------------

void EditorModel::load() {
  // The preset is looked up during this single run, so setPresets() has to come first. Presets
  // that arrive later don't fill in a missing m_preset.
  if (m_loaded) return;
  m_loaded = true;
  if (const auto prefill = m_target.prefill()) {
    if (m_presets)
      for (const Preset& p : m_presets->presets)
        if (p.id == prefill->preset) {
          m_preset = p;
          break;
        }
    m_name = prefill->name;
    m_root = prefill->root;
    m_values = prefill->values;
    if (prefill->preset == QLatin1String("r2")) {
      m_accountID = accountID(m_values.value(QStringLiteral("endpoint"))).value_or(QString());
      m_r2Mode = QStringLiteral("token");
    }
  } else if (const auto item = source()) {
    m_preset = presetFor(*item);
    // A duplicate gets its own name: "Photos" becomes "Photos copy".
    m_name = editsExisting() ? item->name : item->name + QStringLiteral(" copy");
    m_root = isRclone(*item) ? Places::start(item->id).value_or(QString())
                             : item->root.value_or(QString());
    m_values = item->options.value_or(StringMap{});
    if (m_preset && m_preset->id == QLatin1String("r2")) {
      m_accountID = accountID(m_values.value(QStringLiteral("endpoint"))).value_or(QString());
      const QString keyID = m_values.value(QStringLiteral("access_key_id"));
      const auto fromToken = m_values.constFind(QStringLiteral("keys_from_token"));
      // Picks the sign-in that the stored values point to. A key ID without keys_from_token set to
      // "true" means "keys". With that flag, or with no key ID, it is "token", except for
      // rclone.conf remotes, which stay on "keys".
      if (!keyID.isEmpty() && (fromToken == m_values.constEnd() || *fromToken != kTrue))
        m_r2Mode = QStringLiteral("keys");
      else
        m_r2Mode = isRclone(*item) ? QStringLiteral("keys") : QStringLiteral("token");
    }
    // Opens the advanced part when it holds a stored value, so that value isn't hidden from the
    // user.
    if (m_preset)
      for (const Field& f : m_preset->fields)
        if (f.advanced.value_or(false) && m_values.contains(f.key)) m_showAdvanced = true;
  }
  Q_EMIT shapeChanged();
  Q_EMIT valuesChanged();
}

// ---- the form ---------------------------------------------------------------------------------

void EditorModel::choose(const Preset& preset) {
  m_preset = preset;
  if (m_name.isEmpty() && preset.id != kCustom) m_name = preset.label;
  for (const Field& f : preset.fields) {
    // Only gaps are filled: a value from a prefill or an earlier choice wins over the default, and
    // a secret never gets one. Defaults put in here count as values and are sent by params().
    if (m_values.contains(f.key) || f.kind == kSecret) continue;
    if (f.defaultValue && !f.defaultValue->isEmpty()) m_values.insert(f.key, *f.defaultValue);
  }
  Q_EMIT shapeChanged();
  Q_EMIT valuesChanged();
}

void EditorModel::back() {
  m_preset.reset();
  // The result belonged to the preset being left, so it mustn't show beside the next one.
  m_testResult.reset();
  Q_EMIT shapeChanged();
  Q_EMIT statusChanged();
}

QStringList EditorModel::backends() const {
  QStringList out;
  if (m_presets)
    for (const Preset& b : m_presets->backends) out.append(b.backend);
  return out;
}

void EditorModel::chooseBackend(const QString& backend) {
  if (!m_presets) return;
  for (const Preset& b : m_presets->backends) {
    if (b.backend != backend) continue;
    // Cleared only after a match, so an unknown backend costs the user nothing. The old entries go
    // because they were typed for another backend's fields.
    m_values.clear();
    m_typedSecrets.clear();
    m_preset = customPreset(b);
    Q_EMIT shapeChanged();
    Q_EMIT valuesChanged();
    return;
  }
}

QString EditorModel::title() const {
  if (const auto item = m_target.edited()) return tr("Edit %1").arg(item->name);
  if (!m_preset || m_preset->id == kCustom) return tr("New Connection");
  return tr("New %1").arg(m_preset->label);
}

QString EditorModel::primaryLabel() const {
  return editsExisting() ? tr("Save") : tr("Add Connection");
}

std::optional<QString> EditorModel::groupNote(const QString& groupPath) const {
  if (m_target.kind() != EditorTarget::Kind::NewInGroup) return std::nullopt;
  return tr("Goes in %1").arg(groupPath);
}

void EditorModel::setName(const QString& name) {
  if (name == m_name) return;
  m_name = name;
  Q_EMIT valuesChanged();
}

void EditorModel::setRoot(const QString& root) {
  if (root == m_root) return;
  m_root = root;
  Q_EMIT valuesChanged();
}

void EditorModel::setValue(const QString& key, const QString& text) {
  // Secrets take their own route so that the key is recorded as typed; params() sends no secret
  // without that mark.
  if (const Field* f = field(key); f && f->kind == kSecret) return typeSecret(key, text);
  const bool providerChanged =
      key == kProvider && (!m_values.contains(key) || m_values.value(key) != text);
  if (m_values.contains(key) && m_values.value(key) == text) return;
  // Read before the insert below, which overwrites the old text.
  const bool wasSet = !m_values.value(key).trimmed().isEmpty();
  m_values.insert(key, text);
  Q_EMIT valuesChanged();
  // A field that shows only while another has a value comes and goes with it.
  bool needed = false;
  if (m_preset)
    for (const Field& f : m_preset->fields) needed = needed || f.needs == key;
  // The second test is true only when the field turns from blank to filled or back. From "" to
  // "a", both sides are false and the rows are laid out again; from "a" to "ab", true meets false
  // and they stay, which spares a new layout on each key press.
  if (providerChanged || (needed && wasSet == text.trimmed().isEmpty())) Q_EMIT shapeChanged();
}

// The pointer leads into m_preset, so it must not be kept across a change of preset.
const Field* EditorModel::field(const QString& key) const {
  if (!m_preset) return nullptr;
  for (const Field& f : m_preset->fields)
    if (f.key == key) return &f;
  return nullptr;
}

QString EditorModel::provider() const {
  // An entry in the values wins even when it is empty; the preset's fixed provider counts only
  // when there is no entry.
  if (m_values.contains(kProvider)) return m_values.value(kProvider);
  if (m_preset && m_preset->fixed && m_preset->fixed->contains(kProvider))
    return m_preset->fixed->value(kProvider);
  return {};
}

QList<Field> EditorModel::visible(const Preset& preset) const {
  QList<Field> out;
  // Read once for the whole pass. It comes from this form's values and chosen preset, not from the
  // `preset` argument.
  const QString current = provider();
  for (const Field& f : preset.fields) {
    if (f.provider && !f.provider->isEmpty() && !matchProvider(f.provider, current)) continue;
    if (f.advanced.value_or(false) && !m_showAdvanced) continue;
    if (!needsMet(f)) continue;
    out.append(f);
  }
  return out;
}

bool EditorModel::hasAdvancedFields() const {
  if (!m_preset) return false;
  // Doesn't look at m_showAdvanced, so the answer is the same whether the advanced fields are open
  // or closed.
  for (const Field& f : m_preset->fields)
    if (f.advanced.value_or(false) && needsMet(f)) return true;
  return false;
}

bool EditorModel::needsMet(const Field& field) const {
  // Text of blanks alone doesn't meet the need; setValue() trims in the same way to notice the
  // change.
  return !field.needs || m_values.value(*field.needs).trimmed().size() > 0;
}

void EditorModel::setShowAdvanced(bool on) {
  if (on == m_showAdvanced) return;
  m_showAdvanced = on;
  Q_EMIT shapeChanged();
}

// ---- rows -------------------------------------------------------------------------------------

QString EditorModel::rowLabel(const Field& field) {
  return field.required.value_or(false) ? field.label + QStringLiteral(" *") : field.label;
}

QString EditorModel::prompt(const Field& field) {
  // A placeholder that is present wins over the default, even an empty one.
  if (field.placeholder) return *field.placeholder;
  if (field.defaultValue) return *field.defaultValue;
  return {};
}

QString EditorModel::choiceText(const Choice& choice) {
  if (choice.label && !choice.label->isEmpty())
    return choice.value + QStringLiteral(" — ") + *choice.label;
  return choice.value;
}

bool EditorModel::isPicker(const Field& field) {
  // The provider's value is what matchProvider() compares in visible() and offeredChoices(), so it
  // is picked from the list rather than typed.
  return field.exclusive.value_or(false) || field.key == kProvider;
}

QList<Choice> EditorModel::offeredChoices(const Field& field) const {
  QList<Choice> out;
  if (!field.choices) return out;
  const QString current = provider();
  for (const Choice& c : *field.choices)
    if (matchProvider(c.provider, current)) out.append(c);
  return out;
}

QList<std::pair<QString, QString>> EditorModel::pickerEntries(const Field& field) const {
  QList<std::pair<QString, QString>> out;
  if (!field.required.value_or(false)) out.append({QString(), QStringLiteral("—")});
  for (const Choice& c : offeredChoices(field)) out.append({c.value, choiceText(c)});
  return out;
}

QList<Choice> EditorModel::suggestions(const Field& field) const {
  return offeredChoices(field).mid(0, kSuggestionLimit);
}

bool EditorModel::boolValue(const Field& field) const {
  // Only the exact text "true" is on. A stored "false" beats a default of "true", since the
  // default counts only without an entry.
  if (m_values.contains(field.key)) return m_values.value(field.key) == kTrue;
  return field.defaultValue.value_or(QStringLiteral("false")) == kTrue;
}

QString EditorModel::rowKind(const Field& field) {
  static const QStringList known{QStringLiteral("secret"), QStringLiteral("bool"),
                                 QStringLiteral("choice"), QStringLiteral("file")};
  return known.contains(field.kind) ? field.kind : QStringLiteral("text");
}

// ---- secrets ----------------------------------------------------------------------------------

void EditorModel::typeSecret(const QString& key, const QString& text) {
  // A key is in at most one of m_typedSecrets and m_clearSecrets: typing takes it out of the
  // cleared set, clearSecret() out of the typed one. Otherwise a request could both set and clear
  // the same secret.
  const bool wasCleared = m_clearSecrets.remove(key);
  m_typedSecrets.insert(key);
  m_values.insert(key, text);
  Q_EMIT valuesChanged();
  // Only leaving the cleared set changes what secretStored() says, so ordinary typing doesn't lay
  // out the rows again.
  if (wasCleared) Q_EMIT shapeChanged();
}

void EditorModel::forgetTypedSecrets() {
  for (const QString& key : std::as_const(m_typedSecrets)) m_values.remove(key);
  m_typedSecrets.clear();
  Q_EMIT valuesChanged();
}

void EditorModel::clearSecret(const QString& key) {
  m_clearSecrets.insert(key);
  // Empties the field on screen. The request carries the removal through clearSecrets, because
  // params() skips a secret that isn't marked as typed.
  m_values.insert(key, QString());
  m_typedSecrets.remove(key);
  Q_EMIT valuesChanged();
  Q_EMIT shapeChanged();
}

bool EditorModel::secretStored(const QString& key) const {
  const auto item = source();
  // Looks only at the names of the source's secrets. One cleared in this form counts as gone at
  // once, before any save.
  return item && item->secrets && item->secrets->contains(key) && !m_clearSecrets.contains(key);
}

bool EditorModel::offersClear(const QString& key) const {
  // A duplicate may have stored secrets too, but they belong to its source, which this form
  // doesn't change.
  return secretStored(key) && editsExisting();
}

QString EditorModel::secretPrompt(const QString& key) const {
  if (!secretStored(key)) return {};
  if (m_target.kind() == EditorTarget::Kind::Edit)
    return tr("Saved in %1").arg(PlatformWords::word("Keychain"));
  if (editsRclone()) return tr("Saved in rclone.conf");
  return {};
}

// ---- R2 sign-in -------------------------------------------------------------------------------

std::optional<QString> EditorModel::accountID(const QString& endpoint) {
  static const QRegularExpression hex32(QStringLiteral("[0-9a-f]{32}"));
  // Lower-cased first because the pattern knows only a to f in small letters. It isn't anchored,
  // so the ID is found inside a longer address, and a run of 40 digits gives its first 32.
  const auto match = hex32.match(endpoint.toLower());
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(0);
}

void EditorModel::setR2Mode(const QString& mode) {
  if (mode == m_r2Mode) return;
  m_r2Mode = mode;
  Q_EMIT shapeChanged();
}

void EditorModel::setAccountText(const QString& text) {
  // Text without an ID is kept so that the user can go on typing; params() refuses it until it has
  // 32 characters.
  const QString next = accountID(text).value_or(text);
  if (next == m_accountID) return;
  m_accountID = next;
  Q_EMIT valuesChanged();
}

// ---- start folder and rclone.conf -------------------------------------------------------------

QString EditorModel::rootPrompt() const {
  const QString bucket = tr("bucket/folder (optional)");
  const QString path = tr("/path (optional)");
  if (!m_preset) return path;
  if (m_preset->backend == QLatin1String("s3")) return bucket;
  // Outside rclone.conf remotes, a preset with a provider field gets the bucket wording as well,
  // even when its backend isn't "s3".
  if (!editsRclone())
    for (const Field& f : m_preset->fields)
      if (f.key == kProvider) return bucket;
  return path;
}

QString EditorModel::rootFooter() const {
  if (editsRclone())
    return tr(
        "Where browsing starts, kept in VantrelFS (not rclone.conf). Set it when the key can only "
        "see one "
        "bucket or folder.");
  return tr(
      "Where browsing starts. Set it when the credentials can only see one bucket or folder.");
}

QString EditorModel::savedInText(const QString& rclonePath) const {
  return tr("Saved in ") + (rclonePath.isEmpty() ? QStringLiteral("rclone.conf") : rclonePath);
}

QString EditorModel::rcloneFooter() const {
  QString text = tr(
      "Changes are written to rclone.conf, so the rclone command sees them too. Options this form "
      "doesn't show are kept as they are.");
  const auto item = source();
  if (item && item->usedBy && !item->usedBy->isEmpty()) {
    // With usedBy holding "a" and "b" this adds " Renaming updates a, b, which use this remote.";
    // with "a" alone the verb is "uses".
    text += tr(" Renaming updates ") + item->usedBy->join(QStringLiteral(", ")) + tr(", which ") +
            (item->usedBy->size() == 1 ? tr("uses") : tr("use")) + tr(" this remote.");
  }
  return text;
}

// ---- test and save ----------------------------------------------------------------------------

std::optional<api::connections::SaveParams> EditorModel::params() {
  if (!m_preset) return std::nullopt;
  if (r2TokenSignIn() && m_accountID.size() != 32) {
    setError(tr("Enter your Cloudflare account ID: 32 characters, shown on the R2 overview page."));
    return std::nullopt;
  }
  api::connections::SaveParams r;
  // Walks the preset's fields, not the values, so entries left over from another preset aren't
  // sent. A field that is hidden at the moment still goes along if it has a value.
  for (const Field& f : m_preset->fields) {
    if (f.kind == kSecret) {
      // A secret goes out only if it was typed here and isn't empty. Typing one and deleting it
      // again therefore sends nothing for that key.
      if (m_typedSecrets.contains(f.key) && !m_values.value(f.key).isEmpty())
        r.values.insert(f.key, m_values.value(f.key));
    } else if (m_values.contains(f.key)) {
      r.values.insert(f.key, m_values.value(f.key));
    }
  }
  // Comes after the loop because it overwrites: the endpoint is rebuilt from the account ID, and a
  // key ID loaded from the source is replaced by an empty one. Remotes of rclone.conf never get
  // here and keep their own endpoint.
  if (r2TokenSignIn()) {
    r.values.insert(QStringLiteral("endpoint"), QStringLiteral("https://") + m_accountID +
                                                    QStringLiteral(".r2.") +
                                                    QLatin1String(kR2Domain));
    r.values.insert(QStringLiteral("access_key_id"), QString());
  }
  const auto item = source();
  if (editsExisting()) r.id = item->id;
  r.name = m_name;
  r.root = m_root;
  r.preset = m_preset->id;
  r.backend = m_preset->backend;
  r.clearSecrets = QStringList(m_clearSecrets.begin(), m_clearSecrets.end());
  r.clearSecrets.sort();  // any order will do; a fixed one reads better in logs of requests
  // Edits carry the source's id, duplicates name the source only as the place to copy secrets
  // from, and a new connection has neither.
  if (!editsExisting() && item) r.copySecretsFrom = item->id;
  return r;
}

std::optional<api::connections::SaveParams> EditorModel::testParams() {
  auto r = params();
  if (!r) return r;
  const auto item = source();
  // A test of a duplicate does name its source, unlike the save, where an id would mean changing
  // that source.
  if (!editsExisting() && item) r->id = item->id;
  if (editsRclone()) {
    r->id.clear();
    // The stored name, not the one in the form: a rename reaches rclone.conf only with the save.
    r->rcloneRemote = item->name;
  }
  return r;
}

std::optional<api::connections::RcloneSaveParams> EditorModel::rcloneParams(
    const QString& version) {
  const auto r = params();
  if (!r || !editsRclone()) return std::nullopt;
  api::connections::RcloneSaveParams out;
  // `name` finds the remote as it is now and `newName` is what it will be called; they are equal
  // when the user didn't rename it. The start folder is left out here and goes to Places in
  // EditorActions::save().
  out.name = source()->name;
  out.newName = trimBlanks(m_name);
  out.version = version;
  out.values = r->values;
  out.clearSecrets = r->clearSecrets;
  return out;
}

void EditorModel::setWorking(bool on) {
  if (on == m_working) return;
  m_working = on;
  Q_EMIT statusChanged();
}

void EditorModel::setTestResult(const TestResult& result) {
  m_testResult = result;
  Q_EMIT statusChanged();
}

void EditorModel::setError(const QString& text) {
  m_error = text;
  Q_EMIT statusChanged();
}

// Blocked while a test or save runs, so a second save can't start on top of it, and for a name
// made up of blanks only.
bool EditorModel::canSave() const { return !m_working && !trimBlanks(m_name).isEmpty(); }

QString EditorModel::trimBlanks(const QString& text) {
  // Cuts only spaces and tabs, while QString::trimmed() would also take line breaks. For " \ta b "
  // begin stops at 2 and end at 5, which leaves "a b"; with blanks alone the two meet and the
  // result is empty.
  qsizetype begin = 0, end = text.size();
  auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}

}  // namespace vfsapp
