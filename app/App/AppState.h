// The application's composition root: it makes the engine client, the per-domain stores
// (connections, transfers, jobs, settings, sidebar, the session's shared interface state) with the
// services that change them (Stores/*Service.h: a view that needs only one of them includes just
// that). Main thread only. The lists live in the stores, each with its own fine-grained signals;
// the services' failures land in the session's shared error.
// It also makes the browser's transfer operations and the link router, which report only
// through the session. The pictures of listed files and the disk scans belong to the shell, which
// hands them to the browsers beside what it takes from here.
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

#include "Client/Engine.h"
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
#include "Stores/SessionStore.h"
#include "Stores/SettingsService.h"
#include "Stores/SettingsStore.h"
#include "Stores/SidebarStore.h"
#include "Stores/TransfersService.h"
#include "Stores/TransfersStore.h"

namespace vfsapp {

class BrowserTransfers;
struct EditorServices;
class LinkRouter;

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
  // The interface state that windows share (selection, browser request, prefill, clipboard, the
  // shared error, change counters, downloads waiting to be opened).
  SessionStore& session() const { return *m_session; }
  // The operations beside each store.
  ConnectionsService& connectionsService() const { return *m_connectionsService; }
  TransfersService& transfersService() const { return *m_transfersService; }
  JobsService& jobsService() const { return *m_jobsService; }
  SettingsService& settingsService() const { return *m_settingsService; }
  SchedulerAgent& scheduler() const { return *m_scheduler; }
  // The application's in-process notifications ("VantrelFS.newConnection").
  Notifications& notifications() const { return *m_notifications; }

  // The transfers the browser starts (upload, download, open, paste, move).
  BrowserTransfers& browserTransfers() const { return *m_browserTransfers; }
  // Handles "vantrelfs://open?…" links.
  LinkRouter& links() const { return *m_links; }

  // What the connection editor's test and save use.
  EditorServices editorServices() const;

  // ---- loads ----
  // Settings, connections, jobs, presets and transfers, one after the other.
  void refreshAll(Done done = {});

 Q_SIGNALS:
  // refreshAll has run all its steps.
  void refreshedAll();

 private:
  static void run(const Done& done);

  Engine* m_engine;
  ConnectionsStore* m_connections;
  TransfersStore* m_transfers;
  JobsStore* m_jobs;
  SettingsStore* m_settings;
  SchedulerAgent* m_scheduler;
  SidebarStore* m_sidebar;
  SessionStore* m_session;
  ConnectionsService* m_connectionsService;
  TransfersService* m_transfersService;
  JobsService* m_jobsService;
  SettingsService* m_settingsService;
  Notifications* m_notifications;
  BrowserTransfers* m_browserTransfers;
  LinkRouter* m_links;
};

}  // namespace vfsapp
