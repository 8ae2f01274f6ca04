/*
 * Tracks where one browser stands in a connection and keeps its listing current. navigate() resets
 * what belonged to the old folder, then reload() asks the engine for the entries; the arrangement
 * turns them into rows and its callback runs finishListing(), which publishes the listing and
 * starts the reads of free space and folder settings. The ticket from m_loadGeneration travels
 * with each listing and settings step, so results of a superseded load are dropped when they
 * arrive. Session signals lead to the same two entry points, but don't load anything before
 * start() or navigate() has run.
 */
#include "Browser/BrowserFolder.h"

#include <QDir>
#include <QThreadPool>

#include "Async/OffThread.h"
#include "Browser/BrowserArrangement.h"
#include "Browser/FolderSettings.h"
#include "Browser/PathRules.h"
#include "Browser/Places.h"
#include "Client/Api/Browse.h"
#include "Stores/SessionStore.h"

namespace vfsapp {

BrowserFolder::BrowserFolder(Engine& engine, SessionStore& session, ConnectionItem connection,
                             BrowserArrangement& arrangement, QObject* parent)
    : QObject(parent),
      m_engine(engine),
      m_session(session),
      m_connection(std::move(connection)),
      m_arrangement(arrangement) {
  // A request that comes before the browser has started stays in the session, where start() finds
  // it and can enter its path directly.
  connect(&m_session, &SessionStore::browserRequestChanged, this, [this] {
    if (m_started) takeRequest();
  });
  // The signal says only that some count changed; comparing the key leaves out changes elsewhere,
  // so this folder reloads only for itself or the connection's root.
  connect(&m_session, &SessionStore::changedChanged, this, [this] {
    const qint64 key = refreshKey();
    if (key == m_lastRefreshKey) return;
    m_lastRefreshKey = key;
    if (m_started) reload();
  });
}

BrowserFolder::~BrowserFolder() = default;

// ---- derived values ---------------------------------------------------------------------------

bool BrowserFolder::atBucketRoot() const {
  return m_listing && m_listing->features.bucketBased && m_path.isEmpty();
}

// Recognised by the wording of the engine's error, so the text here must stay in step with that
// message.
bool BrowserFolder::bucketsDenied() const {
  return m_path.isEmpty() && !isLocal() && m_error &&
         m_error->contains(QLatin1String("can't list buckets"));
}

// First match wins: the remembered place, the connection's own non-empty root, the home folder for
// this computer, and last the empty path, which is the connection's root.
QString BrowserFolder::startPath() const {
  if (auto remembered = Places::start(connectionId())) return *remembered;
  if (m_connection.root && !m_connection.root->isEmpty()) return *m_connection.root;
  if (isLocal()) return QDir::homePath();
  return {};
}

// Only compared for equality. With 3 changes here and 2 at the root the key is 5; at the root
// itself both lookups hit the same count, so one change moves the key by two.
qint64 BrowserFolder::refreshKey() const {
  const qint64 here =
      m_session.changeCount(Location{connectionId(), PathRules::trimSlashes(m_path)});
  const qint64 root = m_session.changeCount(Location{connectionId(), QString()});
  return here + root;
}

bool BrowserFolder::macStorage() const {
  auto isMac = [](const QString& kind) {
    return kind == QLatin1String("sftp") || kind == QLatin1String("smb");
  };
  if (isLocal() || isMac(m_connection.backend)) return true;
  if (m_connection.options) {
    const auto it = m_connection.options->find(QStringLiteral("type"));
    if (it != m_connection.options->end() && isMac(it.value())) return true;
  }
  return false;
}

QList<Crumb> BrowserFolder::crumbs() const {
  QList<Crumb> out;
  QString accumulated;
  for (const QString& segment : m_path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    // Local paths keep their leading slash: "/Users/me" gives "/Users" and "/Users/me", while
    // remote "docs/2024" gives "docs" and "docs/2024".
    if (accumulated.isEmpty() && !isLocal())
      accumulated = segment;
    else
      accumulated += QLatin1Char('/') + segment;
    out.append(Crumb{segment, accumulated});
  }
  return out;
}

std::optional<QString> BrowserFolder::parentOf(const QString& path) const {
  return PathRules::parentOf(path, isLocal());
}

// ---- navigation -------------------------------------------------------------------------------

void BrowserFolder::start() {
  if (!m_started) {
    m_started = true;
    m_lastRefreshKey = refreshKey();
  }
  // A request with a path is taken at once, so startPath() isn't loaded just to be cancelled by
  // it.
  const auto& request = m_session.browserRequest();
  if (request && request->connection == connectionId() && request->path) {
    takeRequest();
    return;
  }
  if (m_listing) return;
  navigate(startPath(), false);
  // Picks up a request that names only an area; it goes out after the folder has been set.
  takeRequest();
}

void BrowserFolder::takeRequest() {
  const auto request = m_session.browserRequest();
  if (!request || request->connection != connectionId()) return;
  // Cleared before it is acted on, so slots that run during the navigation don't find it and take
  // it again; `request` is a copy and survives this.
  m_session.setBrowserRequest(std::nullopt);
  if (request->path) navigate(*request->path, true);
  if (request->area) Q_EMIT areaRequested(*request->area);
}

void BrowserFolder::navigate(const QString& to, bool record, bool fromColumns) {
  m_started = true;
  const QString target = PathRules::normalize(to, isLocal());
  const bool moved = target != m_path;
  if (record && moved) {
    m_back.append(m_path);
    m_forward.clear();
    Q_EMIT historyChanged();
  }
  // The old listing goes before the path changes, so path() never stands beside another folder's
  // entries; re-entering the same folder keeps it until the new load ends.
  if (moved && m_listing) {
    m_listing.reset();
    Q_EMIT listingChanged();
  }
  m_path = target;
  cancelMeasure();
  if (m_folderSize) {
    m_folderSize.reset();
    Q_EMIT folderSizeChanged();
  }
  // Going deeper in the column view keeps its first column: with root "/a", a column click on
  // "/a/b" leaves "/a"; navigation from elsewhere starts the columns at the target.
  if (!fromColumns || !target.startsWith(m_columnRoot)) m_columnRoot = target;
  // The change counters of the new folder are its baseline: entering a folder reloads it once.
  m_lastRefreshKey = refreshKey();
  if (moved) Q_EMIT pathChanged();
  m_arrangement.enterFolder(moved);
  reload();
}

// Moves the current path to the other stack itself and navigates unrecorded, since recording would
// clear m_forward. From back [A, B] at C this gives back [A], forward [C], at B.
void BrowserFolder::goBack() {
  if (m_back.isEmpty()) return;
  const QString to = m_back.takeLast();
  m_forward.append(m_path);
  Q_EMIT historyChanged();
  navigate(to, false);
}

void BrowserFolder::goForward() {
  if (m_forward.isEmpty()) return;
  const QString to = m_forward.takeLast();
  m_back.append(m_path);
  Q_EMIT historyChanged();
  navigate(to, false);
}

void BrowserFolder::goUp() {
  if (auto parent = parentOf(m_path)) navigate(*parent, true);
}

void BrowserFolder::setError(std::optional<QString> error) {
  if (error == m_error) return;
  m_error = std::move(error);
  Q_EMIT errorChanged();
}

void BrowserFolder::setLoading(bool loading) {
  if (loading == m_loading) return;
  m_loading = loading;
  Q_EMIT loadingChanged();
}

// ---- loading ----------------------------------------------------------------------------------

void BrowserFolder::reload() {
  m_loadTask.cancel();
  const Location at{connectionId(), m_path};
  const Latest::Ticket generation = m_loadGeneration.next();
  // A settings read of the older load returns early on its stale ticket and never clears the flag,
  // so it is cleared here.
  m_readingSettings = false;
  setLoading(true);
  m_loadTask = api::browse::list(m_engine, at, this, [this, at, generation](Reply<Listing> reply) {
    // A newer load cancelled this one, or replaced it after its answer was already queued.
    if (reply.cancelled() || !m_loadGeneration.isCurrent(generation)) return;
    if (!reply.ok()) {
      const bool hadListing = m_listing.has_value();
      m_listing.reset();
      m_arrangement.setListed({});
      if (hadListing) Q_EMIT listingChanged();
      setError(reply.error().description());
      setLoading(false);
      return;
    }
    applyListing(std::move(reply.value()), at.path);
  });
}

void BrowserFolder::applyListing(Listing listing, const QString& listedPath) {
  // The arrangement makes the rows (a large folder's on a worker thread, `loading` staying on
  // meanwhile); a newer load or another folder drops this listing before it shows.
  const Latest::Ticket generation = m_loadGeneration.current();
  // Copied because both are needed: the entries become rows, while the whole listing moves into
  // the callback and waits there for them.
  QList<Entry> entries = listing.entries;
  m_arrangement.setListed(std::move(entries),
                          [this, generation, listing = std::move(listing), listedPath]() mutable {
                            if (!m_loadGeneration.isCurrent(generation)) return;
                            finishListing(std::move(listing), listedPath);
                          });
}

void BrowserFolder::finishListing(Listing listing, const QString& listedPath) {
  m_listing = std::move(listing);
  setError(std::nullopt);
  loadAvailable(m_listing->features);
  if (m_listing->features.bucketBased) {
    const QStringList segments = listedPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Only the first segment is remembered: "photos/2024" stores "photos", and the bucket list
    // itself stores nothing.
    if (!segments.isEmpty()) Places::remember(segments.first(), connectionId());
  }
  Q_EMIT listingChanged();
  setLoading(false);
  // The folder's own view settings (they may arrange the rows again).
  loadFolderSettings(*m_listing);
  Q_EMIT loaded();
}

void BrowserFolder::loadAvailable(const Features& features) {
  if (!features.about) {
    if (m_available) {
      m_available.reset();
      Q_EMIT availableChanged();
    }
    return;
  }
  // No load ticket is checked: the request names only the connection, so its answer holds
  // whichever folder is shown by then. A failed reply clears the value.
  api::browse::about(m_engine, {connectionId()}, this, [this](Reply<std::optional<Usage>> reply) {
    if (reply.cancelled()) return;
    std::optional<qint64> free;
    if (reply.ok() && reply.value()) free = reply.value()->free;
    if (free == m_available) return;
    m_available = free;
    Q_EMIT availableChanged();
  });
}

namespace {

// The folder settings' own worker threads: a slow disk or a hostile file keeps one of them busy,
// never the main thread nor the threads that arrange rows.
QThreadPool& settingsReaders() {
  static QThreadPool pool;
  pool.setMaxThreadCount(2);
  return pool;
}

}  // namespace

void BrowserFolder::loadFolderSettings(const Listing& listing) {
  if (!macStorage()) return;
  if (isLocal()) {
    readFolderSettings([folder = m_path] { return FolderSettings::readLocal(folder); });
    return;
  }
  const auto request = FolderSettings::fetchRequest(connectionId(), listing);
  if (!request) return m_arrangement.setFolderView(std::nullopt);
  const Latest::Ticket generation = m_loadGeneration.current();
  m_readingSettings = true;
  api::browse::fetchOrNull(m_engine, *request, this,
                           [this, generation](Reply<std::optional<api::browse::Fetched>> reply) {
                             if (reply.cancelled() || !m_loadGeneration.isCurrent(generation))
                               return;
                             // A missing file and a failed fetch both count as no settings and
                             // raise no error.
                             if (!reply.ok() || !reply.value()) {
                               m_readingSettings = false;
                               return m_arrangement.setFolderView(std::nullopt);
                             }
                             readFolderSettings([copy = reply.value()->path] {
                               return FolderSettings::readFetched(copy);
                             });
                           });
}

void BrowserFolder::readFolderSettings(std::function<std::optional<FinderView>()> read) {
  using Result = std::optional<FinderView>;
  const Latest::Ticket generation = m_loadGeneration.current();
  m_readingSettings = true;
  offThread::run(
      this, std::move(read),
      [this, generation](Result view) {
        // A newer load (of this folder or another) reads its own settings.
        if (!m_loadGeneration.isCurrent(generation)) return;
        m_readingSettings = false;
        m_arrangement.setFolderView(std::move(view));
      },
      &settingsReaders());
}

// ---- folder size ------------------------------------------------------------------------------

void BrowserFolder::cancelMeasure() {
  m_sizeTask.cancel();
  m_sizeTask = {};
  // The cancelled reply returns without touching the flag, so it is cleared here.
  if (m_sizing) {
    m_sizing = false;
    Q_EMIT folderSizeChanged();
  }
}

void BrowserFolder::measureFolder() {
  if (m_sizing) return cancelMeasure();
  const Location at{connectionId(), m_path};
  m_sizing = true;
  Q_EMIT folderSizeChanged();
  m_sizeTask = api::browse::size(m_engine, at, this, [this, at](Reply<FolderSize> reply) {
    if (reply.cancelled()) return;
    // Only the folder it was asked for: a navigation cancels the measurement anyway.
    if (at.path == m_path) {
      if (reply.ok())
        m_folderSize = reply.value();
      else
        setError(QStringLiteral("Calculate: ") + reply.error().description());
    }
    m_sizing = false;
    m_sizeTask = {};
    Q_EMIT folderSizeChanged();
  });
}

}  // namespace vfsapp
