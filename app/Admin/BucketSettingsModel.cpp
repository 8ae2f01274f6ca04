/*
 * Keeps editable copies of one bucket's CORS rules, lifecycle rules and policy beside m_settings,
 * the state last read from the engine. The edit methods touch only the copies, and comparing the
 * two tells whether there is something to save or revert. Loading, reloading and a successful save
 * all end in apply(), which replaces both sides at once. Saves go through update(), one part at a
 * time, and its reply brings the settings to show next. The per-item setters emit changed() alone;
 * where a copy is swapped, or a rule is added or removed, buffersReplaced() comes first.
 */
#include "Admin/BucketSettingsModel.h"

#include <QPointer>

#include "Admin/PolicyJson.h"
#include "Admin/RuleFields.h"
#include "Client/Api/Admin.h"

namespace vfsapp {

BucketSettingsModel::BucketSettingsModel(Engine& engine, ConnectionItem connection, QString bucket,
                                         QObject* parent)
    : QObject(parent),
      m_engine(engine),
      m_connection(std::move(connection)),
      m_bucket(std::move(bucket)) {}

// Works once per model: m_started is not reset here, so later reads go through reload(). The two
// requests run one after the other, and the settings are asked for even if the first one failed.
void BucketSettingsModel::load() {
  if (m_started) return;
  m_started = true;
  m_load = api::admin::infoOrNull(
      m_engine, {m_connection.id}, this, [this](Reply<std::optional<StorageAdmin>> reply) {
        if (reply.cancelled()) return;
        // Without the facts the sheet only leaves out the Public Access tab.
        if (reply.ok()) m_admin = reply.value();
        m_load = api::admin::bucket(m_engine, Location{m_connection.id, m_bucket}, this,
                                    [this](Reply<BucketSettings> reply) {
                                      if (reply.cancelled()) return;
                                      if (reply.ok()) {
                                        apply(reply.value());
                                      } else {
                                        // m_settings stays empty after a failed first read, so
                                        // nothing counts as edited and the CORS and lifecycle
                                        // reverts do nothing.
                                        m_error = reply.error().description();
                                        Q_EMIT changed();
                                      }
                                    });
      });
}

void BucketSettingsModel::reload() {
  if (!canReload()) return;
  m_reloading = true;
  Q_EMIT changed();
  m_load = api::admin::bucket(m_engine, Location{m_connection.id, m_bucket}, this,
                              [this](Reply<BucketSettings> reply) {
                                if (reply.cancelled()) return;
                                m_reloading = false;
                                // Cleared on success and on failure, so that an earlier "CORS
                                // saved." doesn't stand beside the result of a newer read.
                                m_saved.reset();
                                if (reply.ok()) {
                                  m_error.reset();
                                  apply(reply.value());
                                } else {
                                  // The settings and the edited copies are left as they were; only
                                  // the error is new.
                                  m_error = reply.error().description();
                                  Q_EMIT changed();
                                }
                              });
}

void BucketSettingsModel::apply(const BucketSettings& read) {
  BucketSettings settings = read;
  // No service holds a policy over 20 KB: one that large isn't shown (nor formatted), and the
  // part counts as unread, so nothing is saved over it.
  if (settings.policy.size() * 3 > kMaxPolicyBytes &&
      settings.policy.toUtf8().size() > kMaxPolicyBytes) {
    settings.policy.clear();
    // The map may be absent when the engine reported no errors; one that exists keeps its entries
    // for the other parts. partError() looks up the same "policy" key.
    if (!settings.errors) settings.errors = StringMap{};
    settings.errors->insert(QStringLiteral("policy"),
                            QStringLiteral("the policy is larger than 20 KB, which no S3 service "
                                           "accepts"));
  }
  m_settings = settings;
  m_cors = settings.cors;
  m_lifecycle = settings.lifecycle;
  m_policy = PolicyJson::pretty(settings.policy);
  // Both signals wait until every member is set, since a directly connected slot runs at once and
  // reads them.
  Q_EMIT buffersReplaced();
  Q_EMIT changed();
}

QString BucketSettingsModel::subtitle() const {
  if (m_settings && m_settings->region)
    return m_connection.name + QStringLiteral(" \u00b7 ") + *m_settings->region;
  return m_connection.name;
}

// The number of the part picks from both arrays, so the enum's order must match them and the array
// in update(). An oversized policy gives "Policy: the policy is larger than 20 KB, which no S3
// service accepts".
std::optional<QString> BucketSettingsModel::partError(Part part) const {
  static const char* const keys[] = {"cors", "lifecycle", "policy", "versioning"};
  static const char* const labels[] = {"CORS", "Lifecycle", "Policy", "Versioning"};
  if (!m_settings || !m_settings->errors) return std::nullopt;
  const auto i = size_t(part);
  const auto it = m_settings->errors->constFind(QLatin1String(keys[i]));
  if (it == m_settings->errors->constEnd()) return std::nullopt;
  return QLatin1String(labels[i]) + QStringLiteral(": ") + *it;
}

bool BucketSettingsModel::showsPublicAccess() const {
  return m_admin && m_admin->provider == QLatin1String("r2");
}

// Looks at the kind of keys, not at the provider as showsPublicAccess() does, so the tab can be
// shown while this is false.
bool BucketSettingsModel::hasToken() const {
  return m_admin && m_admin->keys == QLatin1String("r2");
}

// ---- CORS ----

void BucketSettingsModel::setCorsRule(qsizetype index, const CORSRule& rule) {
  if (index < 0 || index >= m_cors.size() || m_cors[index] == rule) return;
  m_cors[index] = rule;
  Q_EMIT changed();
}

void BucketSettingsModel::addCorsRule() {
  m_cors.append(RuleFields::newCorsRule());
  Q_EMIT buffersReplaced();
  Q_EMIT changed();
}

void BucketSettingsModel::removeCorsRule(qsizetype index) {
  if (index < 0 || index >= m_cors.size()) return;
  m_cors.removeAt(index);
  Q_EMIT buffersReplaced();
  Q_EMIT changed();
}

// False until settings were read. The lists are compared by value, so typing the old text back
// makes a rule unedited again.
bool BucketSettingsModel::corsEdited() const { return m_settings && m_cors != m_settings->cors; }

void BucketSettingsModel::revertCors() {
  if (!m_settings) return;
  m_cors = m_settings->cors;
  Q_EMIT buffersReplaced();
  Q_EMIT changed();
}

void BucketSettingsModel::saveCors() {
  if (!canSaveCors()) return;
  // Only the part being saved is named; the other members of Change keep their defaults. The same
  // holds for the other saves.
  update({.cors = m_cors}, QStringLiteral("CORS saved."), Part::Cors);
}

// ---- Lifecycle ----

void BucketSettingsModel::setLifecycleRule(qsizetype index, const LifecycleRule& rule) {
  if (index < 0 || index >= m_lifecycle.size()) return;
  LifecycleRule kept = rule;
  // The rule already held decides this, not the one passed in, so a caller can't lift the limit by
  // handing over an unmarked rule.
  if (RuleFields::isMarked(m_lifecycle[index])) {
    // Only the name and Enabled of a rule using what the editor can't show change.
    kept = m_lifecycle[index];
    kept.id = rule.id;
    kept.enabled = rule.enabled;
  }
  kept.expirationDays = RuleFields::keptDays(kept.expirationDays);
  kept.noncurrentExpirationDays = RuleFields::keptDays(kept.noncurrentExpirationDays);
  kept.abortIncompleteDays = RuleFields::keptDays(kept.abortIncompleteDays);
  kept.transitionDays = RuleFields::keptDays(kept.transitionDays);
  // An empty class and no class mean the same here. Without this, a rule loaded with no class
  // would count as edited once its field was touched and emptied.
  if (kept.transitionStorageClass && kept.transitionStorageClass->isEmpty())
    kept.transitionStorageClass.reset();
  // Compared after the clean-up above, so input that comes down to the held rule emits nothing.
  if (m_lifecycle[index] == kept) return;
  m_lifecycle[index] = kept;
  Q_EMIT changed();
}

void BucketSettingsModel::addLifecycleRule() {
  m_lifecycle.append(RuleFields::newLifecycleRule(m_lifecycle));
  Q_EMIT buffersReplaced();
  Q_EMIT changed();
}

void BucketSettingsModel::removeLifecycleRule(qsizetype index) {
  if (index < 0 || index >= m_lifecycle.size()) return;
  m_lifecycle.removeAt(index);
  Q_EMIT buffersReplaced();
  Q_EMIT changed();
}

bool BucketSettingsModel::lifecycleEdited() const {
  return m_settings && m_lifecycle != m_settings->lifecycle;
}

void BucketSettingsModel::revertLifecycle() {
  if (!m_settings) return;
  m_lifecycle = m_settings->lifecycle;
  Q_EMIT buffersReplaced();
  Q_EMIT changed();
}

void BucketSettingsModel::saveLifecycle() {
  if (!canSaveLifecycle()) return;
  update({.lifecycle = m_lifecycle}, QStringLiteral("Lifecycle rules saved."), Part::Lifecycle);
}

// ---- Policy ----

void BucketSettingsModel::setPolicy(const QString& text) {
  if (text == m_policy) return;
  m_policy = text;
  Q_EMIT changed();
}

// Formatted the same way as in apply(), so that a revert gives back exactly the text shown after
// loading.
QString BucketSettingsModel::storedPolicy() const {
  return m_settings ? PolicyJson::pretty(m_settings->policy) : QString();
}

// An empty text is no problem, because saving it removes the policy. For the size test, 6,000
// units make at most 18,000 bytes and are never converted; 7,000 plain ASCII letters might make
// 21,000, so they are converted, counted as 7,000 bytes and pass.
std::optional<QString> BucketSettingsModel::policyProblem() const {
  if (m_policy.isEmpty()) return std::nullopt;
  // UTF-8 takes at most three bytes per UTF-16 unit: count only texts that may be over.
  if (m_policy.size() * 3 > kMaxPolicyBytes && m_policy.toUtf8().size() > kMaxPolicyBytes)
    return QStringLiteral("Larger than 20 KB, the most a bucket policy can hold");
  return PolicyJson::problem(m_policy);
}

bool BucketSettingsModel::canFormat() const { return PolicyJson::isValid(m_policy); }

void BucketSettingsModel::format() {
  if (!canFormat()) return;
  m_policy = PolicyJson::pretty(m_policy);
  Q_EMIT buffersReplaced();
  Q_EMIT changed();
}

// Replaces whatever text is in the editor, but the bucket keeps its policy until savePolicy();
// revertPolicy() brings the stored one back.
void BucketSettingsModel::usePublicReadTemplate() {
  m_policy = PolicyJson::publicReadTemplate(m_bucket);
  Q_EMIT buffersReplaced();
  Q_EMIT changed();
}

// Needs no check for m_settings, as storedPolicy() is empty before the first read.
void BucketSettingsModel::revertPolicy() {
  m_policy = storedPolicy();
  Q_EMIT buffersReplaced();
  Q_EMIT changed();
}

QString BucketSettingsModel::policySaveTitle() const {
  return m_policy.isEmpty() ? QStringLiteral("Remove Policy") : QStringLiteral("Save Policy");
}

// A policy that couldn't be read blocks saving, even though its copy looks like an ordinary empty
// text.
bool BucketSettingsModel::canSavePolicy() const {
  return policyEdited() && !policyProblem() && !m_working && !partError(Part::Policy);
}

void BucketSettingsModel::savePolicy() {
  if (!canSavePolicy()) return;
  update({.policy = m_policy},
         m_policy.isEmpty() ? QStringLiteral("Policy removed.") : QStringLiteral("Policy saved."),
         Part::Policy);
}

// ---- Versioning ----

QString BucketSettingsModel::versioningText() const {
  if (!m_settings || m_settings->versioning.isEmpty()) return QStringLiteral("Never enabled");
  return m_settings->versioning;
}

// An empty state, shown as "Never enabled", can be enabled but not suspended. This and
// canSuspendVersioning() are never true together, and both are false during a write.
bool BucketSettingsModel::canEnableVersioning() const {
  return m_settings && m_settings->versioning != QLatin1String("Enabled") && !m_working &&
         !partError(Part::Versioning);
}

bool BucketSettingsModel::canSuspendVersioning() const {
  return m_settings && m_settings->versioning == QLatin1String("Enabled") && !m_working &&
         !partError(Part::Versioning);
}

// Asking for the state the bucket already has ends here: setVersioning(true) on an "Enabled"
// bucket sends nothing.
void BucketSettingsModel::setVersioning(bool enabled) {
  if (enabled ? !canEnableVersioning() : !canSuspendVersioning()) return;
  update({.versioning = enabled},
         enabled ? QStringLiteral("Versioning enabled.") : QStringLiteral("Versioning suspended."),
         Part::Versioning);
}

// ---- the one write path ----

void BucketSettingsModel::update(const Change& change, const QString& confirmation, Part part) {
  static const char* const keys[] = {"cors", "lifecycle", "policy", "versioning"};
  api::admin::BucketUpdate params;
  // The part's stamp as loaded: the engine refuses the write when the part changed since.
  const QString key = QLatin1String(keys[size_t(part)]);
  if (m_settings && m_settings->stamps && m_settings->stamps->contains(key))
    params.stamps = StringMap{{key, m_settings->stamps->value(key)}};
  params.connection = m_connection.id;
  params.path = m_bucket;
  params.cors = change.cors;
  params.lifecycle = change.lifecycle;
  params.policy = change.policy;
  params.versioning = change.versioning;
  // Set before the request goes out, so that savePolicy() and setVersioning() turn away a second
  // write until the reply arrives.
  m_working = true;
  Q_EMIT changed();
  // Runs to its end when the sheet closes; the answer is then dropped with the model.
  QPointer<BucketSettingsModel> self(this);
  // The engine is the context object here, where the reads pass this model, so the callback can
  // run after the model is gone and must test self first. The confirmation is captured by value
  // because the reference ends with this call.
  api::admin::updateBucket(m_engine, params, &m_engine,
                           [self, confirmation](Reply<BucketSettings> reply) {
                             if (!self) return;
                             self->m_working = false;
                             if (reply.ok()) {
                               self->m_error.reset();
                               // Set before apply(), whose changed() is the only signal on this
                               // path.
                               self->m_saved = confirmation;
                               self->apply(reply.value());
                             } else {
                               // The edited copies stay, so the user's work isn't lost when the
                               // engine refuses the write.
                               self->m_saved.reset();
                               self->m_error = reply.error().description();
                               Q_EMIT self->changed();
                             }
                           });
}

}  // namespace vfsapp
