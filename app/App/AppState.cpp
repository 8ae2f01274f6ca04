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
  if (!options.loginAgent) options.loginAgent = std::make_unique<SystemdTimerAgent>(Engine::binaryPath());
  m_openFile = options.openFile ? std::move(options.openFile) : [](const QUrl& url) { QDesktopServices::openUrl(url); };
  m_scheduler = new SchedulerAgent(std::move(options.loginAgent), this);
  m_sidebar = new SidebarStore(this);
  m_settings = {};
  // Holds the state weakly: events that arrive once it is gone are dropped.
  m_engine->setEventHandler([self = QPointer<AppState>(this)](const QString& name, const QByteArray& line) {
    if (self) self->event(name, line);
  });
  m_engine->start();
  QMetaObject::invokeMethod(this, [this] { refreshAll(); }, Qt::QueuedConnection);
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

void AppState::setSettings(const Settings& settings) {
  if (settings == m_settings) return;
  m_settings = settings;
  Q_EMIT settingsChanged();
}

void AppState::setTransfers(QList<Transfer> transfers) {
  if (transfers == m_transfers) return;
  m_transfers = std::move(transfers);
  Q_EMIT transfersChanged();
}

void AppState::setJobs(QList<Job> jobs) {
  if (jobs == m_jobs) return;
  m_jobs = std::move(jobs);
  Q_EMIT jobsChanged();
}

void AppState::fail(const EngineError& error) { setError(error.description()); }

// ---- lookups ------------------------------------------------------------------------------------

std::optional<ConnectionItem> AppState::connection(const QString& id) const {
  for (const ConnectionItem& c : m_connections)
    if (c.id == id) return c;
  return std::nullopt;
}

qint64 AppState::activeTransfers() const {
  return std::count_if(m_transfers.begin(), m_transfers.end(), [](const Transfer& t) { return t.isActive(); });
}

DiskScan* AppState::diskScan(const QString& connectionId) {
  DiskScan*& scan = m_diskScans[connectionId];
  if (!scan) scan = new DiskScan(connectionId, this);
  return scan;
}

// ---- events -------------------------------------------------------------------------------------

void AppState::event(const QString& name, const QByteArray& line) {
  if (name == QLatin1String("transfer")) {
    Transfer t;
    try {
      const Json envelope = Json::parse(line.begin(), line.end());
      const auto data = envelope.find("data");
      if (data == envelope.end() || data->is_null()) return;
      t = codec::decode<Transfer>(*data, QStringLiteral("data"));
    } catch (const std::exception&) {
      return;  // an event that doesn't decode changes nothing
    }
    QList<Transfer> list = m_transfers;
    const auto it = std::find_if(list.begin(), list.end(), [&](const Transfer& x) { return x.id == t.id; });
    const bool wasActive = it == list.end() || it->isActive();
    if (it != list.end())
      *it = t;
    else
      list.prepend(t);
    setTransfers(std::move(list));
    if (wasActive && !t.isActive()) finished(t);
  } else if (name == QLatin1String("job") || name == QLatin1String("jobs")) {
    // Each event its own reload; the reply that arrives last wins.
    QMetaObject::invokeMethod(this, [this] { refreshJobs(); }, Qt::QueuedConnection);
  }
}

void AppState::finished(const Transfer& t) {
  m_changed[Location{t.destination.connection, trimSlashes(t.destination.path)}] += 1;
  if (t.kind == QLatin1String("move")) m_changed[Location{t.source, QString()}] += 1;
  Q_EMIT changedChanged();

  if (const auto file = m_opening.take(t.id); !file.isEmpty()) {
    if (t.state == QLatin1String("done"))
      m_openFile(file);
    else
      setError(QStringLiteral("Couldn't download %1: %2").arg(file.fileName(), present(t.error) ? *t.error : t.state));
    return;
  }
  if (t.state == QLatin1String("failed") && !t.jobId)
    setError(QStringLiteral("%1 of %2 failed: %3")
                 .arg(capitalizedWords(t.kind), t.label, present(t.error) ? *t.error : QStringLiteral("unknown error")));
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
                                            if (reply.ok() && reply.value()) setSettings(*reply.value());
                                            run(done);
                                          });
}

void AppState::applyConnectionList(const ConnectionList& list) {
  if (list.connections != m_connections) {
    m_connections = list.connections;
    Q_EMIT connectionsChanged();
  }
  if (list.rcloneConf != m_rcloneConf) {
    m_rcloneConf = list.rcloneConf;
    Q_EMIT rcloneConfChanged();
  }
  if (list.rclonePath != m_rclonePath) {
    m_rclonePath = list.rclonePath;
    Q_EMIT rclonePathChanged();
  }
  if (list.rcloneVersion != m_rcloneVersion) {
    m_rcloneVersion = list.rcloneVersion;
    Q_EMIT rcloneVersionChanged();
  }
  if (list.rcloneEditing.value_or(false) != m_rcloneEditing) {
    m_rcloneEditing = list.rcloneEditing.value_or(false);
    Q_EMIT rcloneEditingChanged();
  }
  QSet<QString> ids;
  for (const ConnectionItem& c : list.connections) ids.insert(c.id);
  m_sidebar->prune(ids);
}

void AppState::refreshConnections(Done done) {
  m_engine->call<ConnectionList>(QStringLiteral("connections.list"), Empty{}, this,
                                 [this, done](Reply<ConnectionList> reply) {
                                   if (reply.ok())
                                     applyConnectionList(reply.value());
                                   else
                                     fail(reply.error());
                                   run(done);
                                 });
}

void AppState::refreshJobs(Done done) {
  m_engine->call<QList<Job>>(QStringLiteral("jobs.list"), Empty{}, this, [this, done](Reply<QList<Job>> reply) {
    if (reply.ok()) {
      setJobs(reply.value());
      const bool needed = std::any_of(m_jobs.begin(), m_jobs.end(), [](const Job& j) { return j.hasEnabledSchedule(); });
      m_scheduler->update(needed);
    } else {
      fail(reply.error());
    }
    run(done);
  });
}

void AppState::loadPresets(Done done) {
  // Asked once per run, only while none are loaded.
  if (m_presets) return run(done);
  m_engine->call<std::optional<Presets>>(QStringLiteral("presets"), Empty{}, this,
                                         [this, done](Reply<std::optional<Presets>> reply) {
                                           m_presets = reply.ok() ? reply.value() : std::nullopt;
                                           Q_EMIT presetsChanged();
                                           run(done);
                                         });
}

void AppState::loadTransfers(Done done) {
  m_engine->call<std::optional<QList<Transfer>>>(QStringLiteral("transfers.list"), Empty{}, this,
                                                 [this, done](Reply<std::optional<QList<Transfer>>> reply) {
                                                   if (reply.ok() && reply.value()) setTransfers(*reply.value());
                                                   run(done);
                                                 });
}

}  // namespace vfsapp
