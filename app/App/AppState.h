// The application's one central state: the engine client, mirrors of the engine's lists, the
// interface state that windows share, and the long-lived services. Main thread only; every
// member has its own change signal, sent only when the value really changed (presets and
// prefill: on every assignment).
//
// The operations (AppStateOperations.cpp) and link handling (AppStateLinks.cpp) are
// asynchronous: they return at once and report only through these members. Each takes an
// optional `done`, run from the event loop when the whole operation has ended.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "App/BrowserRequest.h"
#include "App/Clipboard.h"
#include "App/ConnectionPrefill.h"
#include "App/DiskScan.h"
#include "App/SidebarItem.h"
#include "Client/Engine.h"
#include "Platform/LoginAgentService.h"
#include "Platform/SchedulerAgent.h"
#include "Records/ConnectionItem.h"
#include "Records/Job.h"
#include "Records/Listing.h"
#include "Records/Location.h"
#include "Records/Preset.h"
#include "Records/Settings.h"
#include "Records/Transfer.h"
#include "Stores/SidebarStore.h"

namespace vfsapp {

class AppState : public QObject {
  Q_OBJECT

 public:
  using Done = std::function<void()>;

  // What a test (or another platform) puts in place of the system's facilities.
  struct Options {
    std::unique_ptr<LoginAgentService> loginAgent;  // default: the systemd user timer
    std::function<void(const QUrl&)> openFile;      // default: the desktop's default application
  };

  // Creates the engine client, the services and the settings, starts the engine and queues
  // refreshAll; nothing waits for the engine's hello.
  explicit AppState(QObject* parent = nullptr);
  explicit AppState(Options options, QObject* parent = nullptr);
  ~AppState() override;

  // ---- members ----
  Engine& engine() const { return *m_engine; }
  const QList<ConnectionItem>& connections() const { return m_connections; }
  const QString& rcloneConf() const { return m_rcloneConf; }
  const QString& rclonePath() const { return m_rclonePath; }
  const QString& rcloneVersion() const { return m_rcloneVersion; }
  bool rcloneEditing() const { return m_rcloneEditing; }
  const std::optional<Presets>& presets() const { return m_presets; }
  const QList<Transfer>& transfers() const { return m_transfers; }
  const QList<Job>& jobs() const { return m_jobs; }
  const std::optional<SidebarItem>& selection() const { return m_selection; }
  const std::optional<BrowserRequest>& browserRequest() const { return m_browserRequest; }
  const std::optional<ConnectionPrefill>& prefill() const { return m_prefill; }
  const std::optional<Clipboard>& clipboard() const { return m_clipboard; }
  const std::optional<QString>& error() const { return m_error; }
  // Change counters: a browser lists its folder again when its location's counter (or that of
  // its connection's root) moves. Keys have no leading or trailing "/".
  const QHash<Location, qint64>& changed() const { return m_changed; }
  qint64 changeCount(const Location& at) const { return m_changed.value(at, 0); }
  // Downloads waiting to be opened: transfer id → the local file it will have written.
  const QHash<QString, QUrl>& opening() const { return m_opening; }
  SchedulerAgent& scheduler() const { return *m_scheduler; }
  SidebarStore& sidebar() const { return *m_sidebar; }
  const Settings& settings() const { return m_settings; }

  void setSelection(std::optional<SidebarItem> selection);
  void setBrowserRequest(std::optional<BrowserRequest> request);
  void setPrefill(std::optional<ConnectionPrefill> prefill);
  void setClipboard(std::optional<Clipboard> clipboard);
  void setError(std::optional<QString> error);

  // ---- lookups ----
  // The first listed connection with that id.
  std::optional<ConnectionItem> connection(const QString& id) const;
  // Transfers that are queued or running (the sidebar's badge).
  qint64 activeTransfers() const;
  // The disk scan of a connection, made on first request and kept for the whole run.
  DiskScan* diskScan(const QString& connectionId);

  // ---- loads ----
  void refreshAll(Done done = {});
  void loadSettings(Done done = {});
  void refreshConnections(Done done = {});
  void refreshJobs(Done done = {});

  // ---- operations ----
  void upload(const QList<QUrl>& files, const Location& to, Done done = {});
  void download(const QStringList& paths, const QString& from, const QUrl& folder, Done done = {});
  void open(const Entry& entry, const QString& connection, Done done = {});
  void paste(const Location& into, Done done = {});
  void resume(const Transfer& transfer, Done done = {});
  void pauseAll(Done done = {});
  void resumeAll(Done done = {});
  void clearFinished(Done done = {});
  void deleteConnection(const ConnectionItem& item, Done done = {});
  void deleteRemote(const ConnectionItem& item, bool cascade, Done done = {});
  void renameRemote(const ConnectionItem& item, const QString& newName, Done done = {});
  void importRemote(const ConnectionItem& item, bool remove, Done done = {});
  void setRcloneEditing(bool on, Done done = {});
  void runJob(const Job& job, Done done = {});
  void deleteJob(const Job& job, Done done = {});

  // ---- links ----
  // Handles a "vantrelfs://open?…" link given as its raw text (scheme and host are checked
  // letter for letter, which a parsed QUrl can't tell).
  void openLink(const QString& link, Done done = {});

 Q_SIGNALS:
  void connectionsChanged();
  void rcloneConfChanged();
  void rclonePathChanged();
  void rcloneVersionChanged();
  void rcloneEditingChanged();
  void presetsChanged();
  void transfersChanged();
  void jobsChanged();
  void selectionChanged();
  void browserRequestChanged();
  void prefillChanged();
  void clipboardChanged();
  void errorChanged();
  void changedChanged();
  void settingsChanged();
  // refreshAll has run all its steps.
  void refreshedAll();

 private:
  void event(const QString& name, const QByteArray& line);
  void finished(const Transfer& transfer);
  void applyConnectionList(const ConnectionList& list);
  void setSettings(const Settings& settings);
  void setTransfers(QList<Transfer> transfers);
  void setJobs(QList<Job> jobs);
  void recordTransfer(const Transfer& transfer);
  // A reply that starts a transfer: lists the transfer, or shows the failure.
  void transferStarted(const Reply<Transfer>& reply);
  // When the connection `from` is selected, selects `to` instead.
  void moveSelection(const QString& from, const QString& to);
  void fail(const EngineError& error);
  void startCopy(const QString& kind, const QString& source, const QStringList& paths, const Location& to,
                 std::function<void(const Reply<Transfer>&)> then);
  void loadPresets(Done done);
  void loadTransfers(Done done);
  void select(const QString& connection, const std::optional<QString>& path);
  void matchService(const QMap<QString, QString>& query, const QString& place, Done done);
  static void run(const Done& done);

  Engine* m_engine;
  QList<ConnectionItem> m_connections;
  QString m_rcloneConf = QStringLiteral("ok");
  QString m_rclonePath;
  QString m_rcloneVersion;
  bool m_rcloneEditing = false;
  std::optional<Presets> m_presets;
  QList<Transfer> m_transfers;
  QList<Job> m_jobs;
  std::optional<SidebarItem> m_selection = SidebarItem::connection(QStringLiteral("local"));
  std::optional<BrowserRequest> m_browserRequest;
  std::optional<ConnectionPrefill> m_prefill;
  QHash<QString, DiskScan*> m_diskScans;
  std::optional<Clipboard> m_clipboard;
  std::optional<QString> m_error;
  QHash<Location, qint64> m_changed;
  QHash<QString, QUrl> m_opening;
  SchedulerAgent* m_scheduler;
  SidebarStore* m_sidebar;
  Settings m_settings;
  std::function<void(const QUrl&)> m_openFile;
};

}  // namespace vfsapp
