/*
 * Builds the engine client, the stores and the services that work on them, connects their signals,
 * then starts the engine and queues a first load of everything. Stores come before the services
 * that take references to them. Failures of the four domain services go through one handler to the
 * session's error text, and changes to connections also update the sidebar and the selection.
 * refreshAll is a chain of callbacks that ends with refreshedAll and the caller's own callback.
 */
#include "App/AppState.h"

#include <QDesktopServices>

#include "App/LinkRouter.h"
#include "Browser/BrowserTransfers.h"
#include "Editor/EditorActions.h"
#include "Platform/SystemdTimerAgent.h"

namespace vfsapp {

// Empty options select the systemd timer and the desktop's opener below.
AppState::AppState(QObject* parent) : AppState(Options{}, parent) {}

AppState::AppState(Options options, QObject* parent) : QObject(parent), m_engine(new Engine(this)) {
  if (!options.loginAgent)
    options.loginAgent = std::make_unique<SystemdTimerAgent>(Engine::binaryPath());
  BrowserTransfers::OpenFile openFile =
      options.openFile ? std::move(options.openFile)
                       : [](const QUrl& url) { QDesktopServices::openUrl(url); };
  // The members are plain pointers without a value until assigned here, so anything dereferenced
  // further down must be created first. For example, JobsService needs the scheduler and the
  // transfers service.
  m_connections = new ConnectionsStore(this);
  m_transfers = new TransfersStore(this);
  m_jobs = new JobsStore(this);
  m_scheduler = new SchedulerAgent(std::move(options.loginAgent), this);
  m_sidebar = new SidebarStore(this);
  m_session = new SessionStore(this);
  m_settings = new SettingsStore(this);
  m_notifications = new Notifications(this);
  m_connectionsService = new ConnectionsService(*m_engine, *m_connections, this);
  m_transfersService = new TransfersService(*m_engine, *m_transfers, this);
  m_jobsService = new JobsService(*m_engine, *m_jobs, *m_scheduler, *m_transfersService, this);
  m_settingsService = new SettingsService(*m_engine, *m_settings, *m_connectionsService, this);
  m_browserTransfers =
      new BrowserTransfers(*m_transfersService, *m_session, std::move(openFile), this);
  m_links = new LinkRouter(*m_connections, *m_connectionsService, *m_session, this);
  // While the engine can't be started every call fails for that one reason, which the engine's
  // banner already tells: the shared error doesn't tell it a second time.
  auto fail = [this](const QString& text) {
    if (m_engine->status().kind != Engine::Status::Failed) m_session->setError(text);
  };
  connect(m_connectionsService, &ConnectionsService::failed, this, fail);
  connect(m_transfersService, &TransfersService::failed, this, fail);
  connect(m_jobsService, &JobsService::failed, this, fail);
  connect(m_settingsService, &SettingsService::failed, this, fail);
  connect(m_connectionsService, &ConnectionsService::listed, m_sidebar, &SidebarStore::prune);
  connect(m_connectionsService, &ConnectionsService::replaced, m_session,
          &SessionStore::moveSelection);
  connect(m_connectionsService, &ConnectionsService::imported, m_session,
          [this](const QString& id) { m_session->setSelection(SidebarItem::connection(id)); });
  // Started only after the connections above are made, so a failure signalled from now on finds
  // its handler.
  m_engine->start();
  // Queued, so the load begins from the event loop after the constructor has returned, and the
  // creator can still connect to refreshedAll in time.
  QMetaObject::invokeMethod(
      this, [this] { refreshAll(); }, Qt::QueuedConnection);
}

AppState::~AppState() = default;

// The callback is optional, and calling an empty std::function would throw.
void AppState::run(const Done& done) {
  if (done) done();
}

// ---- lookups ------------------------------------------------------------------------------------

EditorServices AppState::editorServices() const {
  return {*m_engine, *m_connections, *m_connectionsService, *m_sidebar, *m_session};
}

// ---- loads --------------------------------------------------------------------------------------

void AppState::refreshAll(Done done) {
  // One step after the other; a failed step doesn't stop the next.
  m_settingsService->load([this, done] {
    // Each level copies done, because refreshAll may have returned long before the later steps
    // run.
    m_connectionsService->refresh([this, done] {
      m_jobsService->refresh([this, done] {
        m_connectionsService->loadPresets([this, done] {
          m_transfersService->load([this, done] {
            Q_EMIT refreshedAll();
            run(done);
          });
        });
      });
    });
  });
}

}  // namespace vfsapp
