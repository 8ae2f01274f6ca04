// The bucket settings sheet of one bucket: the settings the engine returned last, the edit
// buffers of the CORS, Lifecycle and Policy tabs, whether a save is in flight and the message
// line (the last failure in red, or the last save's confirmation).
//
// The load ("admin.info", then "bucket.get") is tied to the model. A save sends exactly one part
// with "bucket.update" and that part's stamp as loaded (the engine writes nothing when the part
// changed since), runs to its end even when the sheet closes (its answer is then dropped) and, on
// success, replaces every buffer with the settings the engine read back, so unsaved edits of the
// other tabs give way. A failed save keeps every buffer. A part whose load failed can't be saved
// until a reload reads it. Main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "Client/CallHandle.h"
#include "Records/BucketSettings.h"
#include "Records/ConnectionItem.h"
#include "Records/StorageAdmin.h"

namespace vfsapp {

class Engine;

class BucketSettingsModel : public QObject {
  Q_OBJECT

 public:
  // The parts of a bucket's settings, by the name the engine uses in `errors`.
  enum class Part { Cors, Lifecycle, Policy, Versioning };

  BucketSettingsModel(Engine& engine, ConnectionItem connection, QString bucket,
                      QObject* parent = nullptr);

  void load();
  // Reads the settings again; every buffer gives way to what is read.
  void reload();
  bool canReload() const { return m_settings && !m_working && !m_reloading; }

  Engine& engine() const { return m_engine; }
  const ConnectionItem& connection() const { return m_connection; }
  const QString& bucket() const { return m_bucket; }
  const std::optional<BucketSettings>& settings() const { return m_settings; }
  const std::optional<StorageAdmin>& admin() const { return m_admin; }
  const std::optional<QString>& error() const { return m_error; }
  const std::optional<QString>& saved() const { return m_saved; }
  bool working() const { return m_working || m_reloading; }
  bool loading() const { return !m_settings && !m_error; }

  // The connection's name and, once loaded with one, the bucket's region, joined by " · ".
  QString subtitle() const;
  // "CORS: <why>" and the like when the engine couldn't read that part.
  std::optional<QString> partError(Part part) const;
  // The Public Access tab is offered (an R2 connection); hasToken: it carries a Cloudflare token.
  bool showsPublicAccess() const;
  bool hasToken() const;

  // ---- CORS ----
  const QList<CORSRule>& cors() const { return m_cors; }
  void setCorsRule(qsizetype index, const CORSRule& rule);
  void addCorsRule();
  void removeCorsRule(qsizetype index);
  bool corsEdited() const;
  void revertCors();
  bool canSaveCors() const { return corsEdited() && !m_working && !partError(Part::Cors); }
  void saveCors();

  // ---- Lifecycle ----
  const QList<LifecycleRule>& lifecycle() const { return m_lifecycle; }
  void setLifecycleRule(qsizetype index, const LifecycleRule& rule);
  void addLifecycleRule();
  void removeLifecycleRule(qsizetype index);
  bool lifecycleEdited() const;
  void revertLifecycle();
  bool canSaveLifecycle() const {
    return lifecycleEdited() && !m_working && !partError(Part::Lifecycle);
  }
  void saveLifecycle();

  // A policy holds at most this many bytes (UTF-8), as S3 allows.
  static constexpr qsizetype kMaxPolicyBytes = 20 * 1024;

  // ---- Policy ----
  const QString& policy() const { return m_policy; }
  void setPolicy(const QString& text);
  // The formatted stored policy: what the editor holds when nothing is edited.
  QString storedPolicy() const;
  bool policyEdited() const { return m_settings && m_policy != storedPolicy(); }
  // The warning under the editor shows: "Not valid JSON", naming what is wrong where it can, or
  // that the text is over the 20 KB a policy may hold.
  bool showsJsonWarning() const { return policyProblem().has_value(); }
  std::optional<QString> policyProblem() const;
  bool canFormat() const;
  void format();
  void usePublicReadTemplate();
  void revertPolicy();
  // "Remove Policy" while the editor is empty, else "Save Policy".
  QString policySaveTitle() const;
  bool canSavePolicy() const;
  void savePolicy();

  // ---- Versioning ----
  // The status, or "Never enabled".
  QString versioningText() const;
  bool canEnableVersioning() const;
  bool canSuspendVersioning() const;
  void setVersioning(bool enabled);

 Q_SIGNALS:
  // Anything changed (buttons, message line, spinner).
  void changed();
  // The buffers were replaced or rules added or removed: editors are built again.
  void buffersReplaced();

 private:
  struct Change {
    std::optional<QList<CORSRule>> cors;
    std::optional<QList<LifecycleRule>> lifecycle;
    std::optional<QString> policy;
    std::optional<bool> versioning;
  };
  void update(const Change& change, const QString& confirmation, Part part);
  void apply(const BucketSettings& settings);

  Engine& m_engine;
  ConnectionItem m_connection;
  QString m_bucket;
  std::optional<BucketSettings> m_settings;
  std::optional<StorageAdmin> m_admin;
  QList<CORSRule> m_cors;
  QList<LifecycleRule> m_lifecycle;
  QString m_policy;
  std::optional<QString> m_error;
  std::optional<QString> m_saved;
  bool m_working = false;
  bool m_reloading = false;
  bool m_started = false;
  CallHandle m_load;
};

}  // namespace vfsapp
