#include "App/AppState.h"

#include <QDesktopServices>

#include "Browser/Thumbnails.h"
#include "Platform/SystemdTimerAgent.h"

namespace vfsapp {

namespace {

// "copy" → "Copy", "dry run" → "Dry Run".
QString capitalizedWords(const QString& text) {
  QString out = text.toLower();
  bool start = true;
  for (QChar& c : out) {
    if (c.isSpace()) {
      start = true;
    } else if (start) {
      c = c.toUpper();
      start = false;
    }
  }
  return out;
}

QString trimSlashes(const QString& path) {
  qsizetype b = 0, e = path.size();
  while (b < e && path[b] == u'/') ++b;
  while (e > b && path[e - 1] == u'/') --e;
  return path.mid(b, e - b);
}

bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

}  // namespace

AppState::AppState(QObject* parent) : AppState(Options{}, parent) {}

AppState::AppState(Options options, QObject* parent) : QObject(parent), m_engine(new Engine(this)) {
  if (!options.loginAgent)
    options.loginAgent = std::make_unique<SystemdTimerAgent>(Engine::binaryPath());
  m_openFile = options.openFile ? std::move(options.openFile)
                                : [](const QUrl& url) { QDesktopServices::openUrl(url); };
  m_connections = new ConnectionsStore(this);
  m_transfers = new TransfersStore(this);
  m_jobs = new JobsStore(this);
  m_scheduler = new SchedulerAgent(std::move(options.loginAgent), this);
  m_sidebar = new SidebarStore(this);
  m_thumbnails = new Thumbnails(*m_engine, ThumbnailChain::standard(), this);
  m_settings = new SettingsStore(this);
  m_notifications = new Notifications(this);
  m_connectionsService = new ConnectionsService(*m_engine, *m_connections, this);
  m_transfersService = new TransfersService(*m_engine, *m_transfers, this);
  m_jobsService = new JobsService(*m_engine, *m_jobs, *m_scheduler, *m_transfersService, this);
  m_settingsService = new SettingsService(*m_engine, *m_settings, *m_connectionsService, this);
  // While the engine can't be started every call fails for that one reason, which the engine's
  // banner already tells: the shared error doesn't tell it a second time.
  auto fail = [this](const QString& text) {
    if (m_engine->status().kind != Engine::Status::Failed) setError(text);
  };
  connect(m_connectionsService, &ConnectionsService::failed, this, fail);
  connect(m_transfersService, &TransfersService::failed, this, fail);
  connect(m_jobsService, &JobsService::failed, this, fail);
  connect(m_settingsService, &SettingsService::failed, this, fail);
  connect(m_connectionsService, &ConnectionsService::listed, m_sidebar, &SidebarStore::prune);
  connect(m_connectionsService, &ConnectionsService::replaced, this, &AppState::moveSelection);
  connect(m_connectionsService, &ConnectionsService::imported, this,
          [this](const QString& id) { setSelection(SidebarItem::connection(id)); });
  connect(m_transfersService, &TransfersService::ended, this, &AppState::finished);
  m_engine->start();
  QMetaObject::invokeMethod(
      this, [this] { refreshAll(); }, Qt::QueuedConnection);
}

AppState::~AppState() = default;

void AppState::run(const Done& done) {
  if (done) done();
}

// ---- members ------------------------------------------------------------------------------------

void AppState::setSelection(std::optional<SidebarItem> selection) {
  if (selection == m_selection) return;
  m_selection = std::move(selection);
  Q_EMIT selectionChanged();
}

void AppState::setBrowserRequest(std::optional<BrowserRequest> request) {
  if (request == m_browserRequest) return;
  m_browserRequest = std::move(request);
  Q_EMIT browserRequestChanged();
}

void AppState::setPrefill(std::optional<ConnectionPrefill> prefill) {
  m_prefill = std::move(prefill);
  Q_EMIT prefillChanged();
}

void AppState::setClipboard(std::optional<Clipboard> clipboard) {
  if (clipboard == m_clipboard) return;
  m_clipboard = std::move(clipboard);
  Q_EMIT clipboardChanged();
}

void AppState::setError(std::optional<QString> error) {
  if (error == m_error) return;
  m_error = std::move(error);
  Q_EMIT errorChanged();
}

// ---- lookups ------------------------------------------------------------------------------------

DiskScan* AppState::diskScan(const QString& connectionId) {
  DiskScan*& scan = m_diskScans[connectionId];
  if (!scan) scan = new DiskScan(connectionId, this);
  return scan;
}

void AppState::moveSelection(const QString& from, const QString& to) {
  if (m_selection && m_selection->isConnection(from)) setSelection(SidebarItem::connection(to));
}

// ---- transfers that ended -----------------------------------------------------------------------

void AppState::finished(const Transfer& t) {
  m_changed[Location{t.destination.connection, trimSlashes(t.destination.path)}] += 1;
  if (t.kind == QLatin1String("move")) m_changed[Location{t.source, QString()}] += 1;
  Q_EMIT changedChanged();

  if (const auto file = m_opening.take(t.id); !file.isEmpty()) {
    if (t.state == QLatin1String("done"))
      m_openFile(file);
    else
      setError(QStringLiteral("Couldn't download %1: %2")
                   .arg(file.fileName(), present(t.error) ? *t.error : t.state));
    return;
  }
  if (t.state == QLatin1String("failed") && !t.jobId)
    setError(QStringLiteral("%1 of %2 failed: %3")
                 .arg(capitalizedWords(t.kind), t.label,
                      present(t.error) ? *t.error : QStringLiteral("unknown error")));
}

// ---- loads --------------------------------------------------------------------------------------

void AppState::refreshAll(Done done) {
  // One step after the other; a failed step doesn't stop the next.
  m_settingsService->load([this, done] {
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
