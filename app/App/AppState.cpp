#include "App/AppState.h"

#include <QDesktopServices>

#include "Client/Empty.h"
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
  m_settings = new SettingsStore(this);
  m_notifications = new Notifications(this);
  // The engine decodes each event once; events that arrive once this state is gone are dropped.
  m_engine->subscribe<Transfer>(QStringLiteral("transfer"), this,
                                [this](const Transfer& t) { transferEvent(t); });
  for (const QString name : {QStringLiteral("job"), QStringLiteral("jobs")}) {
    // Each event its own reload; the reply that arrives last wins. The data isn't read.
    m_engine->subscribe(name, this, [this](const Json*) {
      QMetaObject::invokeMethod(
          this, [this] { refreshJobs(); }, Qt::QueuedConnection);
    });
  }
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

void AppState::fail(const EngineError& error) { setError(error.description()); }

// ---- lookups ------------------------------------------------------------------------------------

DiskScan* AppState::diskScan(const QString& connectionId) {
  DiskScan*& scan = m_diskScans[connectionId];
  if (!scan) scan = new DiskScan(connectionId, this);
  return scan;
}

// ---- events -------------------------------------------------------------------------------------

void AppState::transferEvent(const Transfer& t) {
  const bool wasActive = m_transfers->apply(t);
  if (wasActive && !t.isActive()) finished(t);
}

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
  loadSettings([this, done] {
    refreshConnections([this, done] {
      refreshJobs([this, done] {
        loadPresets([this, done] {
          loadTransfers([this, done] {
            Q_EMIT refreshedAll();
            run(done);
          });
        });
      });
    });
  });
}

void AppState::loadSettings(Done done) {
  m_engine->call<std::optional<Settings>>(QStringLiteral("settings.get"), Empty{}, this,
                                          [this, done](Reply<std::optional<Settings>> reply) {
                                            if (reply.ok() && reply.value())
                                              m_settings->set(*reply.value());
                                            run(done);
                                          });
}

void AppState::refreshConnections(Done done) {
  m_engine->call<ConnectionList>(QStringLiteral("connections.list"), Empty{}, this,
                                 [this, done](Reply<ConnectionList> reply) {
                                   if (reply.ok()) {
                                     m_connections->apply(reply.value());
                                     QSet<QString> ids;
                                     for (const ConnectionItem& c : reply.value().connections)
                                       ids.insert(c.id);
                                     m_sidebar->prune(ids);
                                   } else {
                                     fail(reply.error());
                                   }
                                   run(done);
                                 });
}

void AppState::refreshJobs(Done done) {
  m_engine->call<QList<Job>>(QStringLiteral("jobs.list"), Empty{}, this,
                             [this, done](Reply<QList<Job>> reply) {
                               if (reply.ok()) {
                                 m_jobs->setRecords(reply.value());
                                 m_scheduler->update(m_jobs->anyScheduled());
                               } else {
                                 fail(reply.error());
                               }
                               run(done);
                             });
}

void AppState::loadPresets(Done done) {
  // Asked once per run, only while none are loaded.
  if (m_connections->presets()) return run(done);
  m_engine->call<std::optional<Presets>>(
      QStringLiteral("presets"), Empty{}, this, [this, done](Reply<std::optional<Presets>> reply) {
        m_connections->setPresets(reply.ok() ? reply.value() : std::nullopt);
        run(done);
      });
}

void AppState::loadTransfers(Done done) {
  m_engine->call<std::optional<QList<Transfer>>>(
      QStringLiteral("transfers.list"), Empty{}, this,
      [this, done](Reply<std::optional<QList<Transfer>>> reply) {
        if (reply.ok() && reply.value()) m_transfers->replaceAll(*reply.value());
        run(done);
      });
}

}  // namespace vfsapp
