// The application's composition root: it makes the engine client, the per-domain stores
// (connections, transfers, jobs, settings, sidebar) with the services that change them
// (Stores/*Service.h: a view that needs only one of them includes just that), and keeps the
// interface state that windows share (selection, browser request, prefill, clipboard, the shared
// error, change counters). Main thread only; every member has its own change signal, sent only
// when the value really changed (prefill: on every assignment). The lists live in the stores,
// each with its own fine-grained signals; the services' failures land in the shared error.
//
// The transfers the browser starts (AppStateTransfers.cpp) and link handling (AppStateLinks.cpp)
// are asynchronous: they return at once and report only through these members. Each takes an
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

#include "Records/BrowserRequest.h"
#include "Records/Clipboard.h"
#include "Records/ConnectionPrefill.h"
#include "Records/SidebarItem.h"
#include "Client/Engine.h"
#include "Disk/DiskScan.h"
#include "Platform/LoginAgentService.h"
#include "Platform/Notifications.h"
#include "Platform/SchedulerAgent.h"
#include "Records/ConnectionItem.h"
#include "Records/Job.h"
#include "Records/Listing.h"
#include "Records/Location.h"
#include "Records/Transfer.h"
#include "Stores/ConnectionsService.h"
#include "Stores/ConnectionsStore.h"
#include "Stores/JobsService.h"
#include "Stores/JobsStore.h"
#include "Stores/SettingsService.h"
#include "Stores/SettingsStore.h"
#include "Stores/SidebarStore.h"
#include "Stores/TransfersService.h"
#include "Stores/TransfersStore.h"

namespace vfsapp {

class Thumbnails;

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
  ConnectionsStore& connections() const { return *m_connections; }
  TransfersStore& transfers() const { return *m_transfers; }
  JobsStore& jobs() const { return *m_jobs; }
  SettingsStore& settings() const { return *m_settings; }
  SidebarStore& sidebar() const { return *m_sidebar; }
  // The small pictures of listed files that the browser's view modes show.
  Thumbnails& thumbnails() const { return *m_thumbnails; }
  // The operations beside each store.
  ConnectionsService& connectionsService() const { return *m_connectionsService; }
  TransfersService& transfersService() const { return *m_transfersService; }
  JobsService& jobsService() const { return *m_jobsService; }
  SettingsService& settingsService() const { return *m_settingsService; }
  SchedulerAgent& scheduler() const { return *m_scheduler; }
  // The application's in-process notifications ("VantrelFS.newConnection").
  Notifications& notifications() const { return *m_notifications; }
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

  void setSelection(std::optional<SidebarItem> selection);
  void setBrowserRequest(std::optional<BrowserRequest> request);
  void setPrefill(std::optional<ConnectionPrefill> prefill);
  void setClipboard(std::optional<Clipboard> clipboard);
  void setError(std::optional<QString> error);

  // The disk scan of a connection, made on first request and kept for the whole run.
  DiskScan* diskScan(const QString& connectionId);

  // ---- loads ----
  // Settings, connections, jobs, presets and transfers, one after the other.
  void refreshAll(Done done = {});

  // ---- transfers the browser starts ----
  void upload(const QList<QUrl>& files, const Location& to, Done done = {});
  void download(const QStringList& paths, const QString& from, const QUrl& folder, Done done = {});
  void open(const Entry& entry, const QString& connection, Done done = {});
  void paste(const Location& into, Done done = {});
  // Moves items to a folder of the same connection (a drop on a folder, a confirmed move):
  // one "transfers.copy" of kind "move", listed once whichever of its event and reply comes
  // first. `then` gets the transfer, or none after a failure (shown in the shared error).
  void move(const QString& connection, const QStringList& paths, const QString& destination,
            std::function<void(std::optional<Transfer>)> then = {});

  // ---- links ----
  // Handles a "vantrelfs://open?…" link given as its raw text (scheme and host are checked
  // letter for letter, which a parsed QUrl can't tell).
  void openLink(const QString& link, Done done = {});

 Q_SIGNALS:
  void selectionChanged();
  void browserRequestChanged();
  void prefillChanged();
  void clipboardChanged();
  void errorChanged();
  void changedChanged();
  // refreshAll has run all its steps.
  void refreshedAll();

 private:
  // A transfer that stopped being active: the change counters move, a download waiting to be
  // opened opens.
  void finished(const Transfer& transfer);
  // When the connection `from` is selected, selects `to` instead.
  void moveSelection(const QString& from, const QString& to);
  void startCopy(const QString& kind, const QString& source, const QStringList& paths,
                 const Location& to, std::function<void(const Reply<Transfer>&)> then);
  void select(const QString& connection, const std::optional<QString>& path);
  void matchService(const QMap<QString, QString>& query, const QString& place, Done done);
  static void run(const Done& done);

  Engine* m_engine;
  ConnectionsStore* m_connections;
  TransfersStore* m_transfers;
  JobsStore* m_jobs;
  SettingsStore* m_settings;
  SchedulerAgent* m_scheduler;
  SidebarStore* m_sidebar;
  Thumbnails* m_thumbnails;
  ConnectionsService* m_connectionsService;
  TransfersService* m_transfersService;
  JobsService* m_jobsService;
  SettingsService* m_settingsService;
  Notifications* m_notifications;
  std::optional<SidebarItem> m_selection = SidebarItem::connection(QStringLiteral("local"));
  std::optional<BrowserRequest> m_browserRequest;
  std::optional<ConnectionPrefill> m_prefill;
  QHash<QString, DiskScan*> m_diskScans;
  std::optional<Clipboard> m_clipboard;
  std::optional<QString> m_error;
  QHash<Location, qint64> m_changed;
  QHash<QString, QUrl> m_opening;
  std::function<void(const QUrl&)> m_openFile;
};

}  // namespace vfsapp
