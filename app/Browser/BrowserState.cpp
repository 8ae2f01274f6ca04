// Navigation, history, loading and the view settings of BrowserState. The file operations, the
// drop handling and the derived texts are in BrowserStateOperations.cpp.
#include "Browser/BrowserState.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

#include "App/AppState.h"
#include "Browser/BrowserColumns.h"
#include "Browser/BrowserPreferences.h"
#include "Browser/FileListModel.h"
#include "Browser/FolderSettings.h"
#include "Client/Api/Browse.h"
#include "Browser/PathRules.h"
#include "Browser/Places.h"
#include "Helpers/Formats.h"
#include "Platform/Preferences.h"

namespace vfsapp {

BrowserState::BrowserState(AppState& state, ConnectionItem connection, QObject* parent)
    : QObject(parent),
      m_app(state),
      m_connection(std::move(connection)),
      m_sheets(new BrowserSheets(this)),
      m_files(new FileListModel(browserColumns(), this)),
      m_selectionModel(new QItemSelectionModel(m_files, this)) {
  connect(m_selectionModel, &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            if (!m_applyingRows) takeSelectionFrom(selected, deselected);
          });
  connect(&m_app, &AppState::browserRequestChanged, this, [this] {
    if (m_started) takeRequest();
  });
  connect(&m_app, &AppState::changedChanged, this, [this] {
    const qint64 key = refreshKey();
    if (key == m_lastRefreshKey) return;
    m_lastRefreshKey = key;
    if (m_started) reload();
  });
  // Another browser, or the application's "Show Hidden Files", changed a shared preference.
  connect(&BrowserPreferences::instance(), &BrowserPreferences::changed, this, [this] {
    rearrange();
    Q_EMIT viewChanged();
  });
}

BrowserState::~BrowserState() = default;

// ---- preferences and view settings ------------------------------------------------------------

QString BrowserState::viewModeRaw() const {
  return Preferences::text(QString::fromLatin1(Preferences::kViewMode), QStringLiteral("list"));
}
QString BrowserState::sortKeyRaw() const {
  return Preferences::text(QString::fromLatin1(Preferences::kSortKey), QStringLiteral("name"));
}
bool BrowserState::sortAscending() const {
  return Preferences::boolean(Preferences::kSortAscending, true);
}
bool BrowserState::showHidden() const {
  return Preferences::boolean(Preferences::kShowHidden, false);
}

ViewMode BrowserState::viewMode() const {
  if (m_finderView && m_finderView->mode) return *m_finderView->mode;
  return viewModeFromRaw(viewModeRaw()).value_or(ViewMode::List);
}
SortKey BrowserState::sortKey() const {
  if (m_finderView && m_finderView->sort) return *m_finderView->sort;
  return sortKeyFromRaw(sortKeyRaw()).value_or(SortKey::Name);
}
bool BrowserState::ascending() const {
  if (m_finderView && m_finderView->ascending) return *m_finderView->ascending;
  return sortAscending();
}

void BrowserState::setViewMode(ViewMode mode) {
  Preferences::setText(QString::fromLatin1(Preferences::kViewMode), rawValue(mode));
  if (m_finderView) m_finderView->mode.reset();
  BrowserPreferences::instance().notify();
}

void BrowserState::setSortKey(SortKey key) {
  Preferences::setText(QString::fromLatin1(Preferences::kSortKey), rawValue(key));
  if (m_finderView) {
    m_finderView->sort.reset();
    m_finderView->ascending.reset();
  }
  BrowserPreferences::instance().notify();
}

void BrowserState::setAscending(bool ascending) {
  Preferences::setBoolean(Preferences::kSortAscending, ascending);
  if (m_finderView) m_finderView->ascending.reset();
  BrowserPreferences::instance().notify();
}

void BrowserState::setShowHidden(bool show) {
  Preferences::setBoolean(Preferences::kShowHidden, show);
  BrowserPreferences::instance().notify();
}

void BrowserState::setTableSort(SortKey key, bool ascending) {
  if (m_finderView) {
    m_finderView->sort.reset();
    m_finderView->ascending.reset();
  }
  Preferences::setBoolean(Preferences::kSortAscending, ascending);
  // The Name column stands for both "name" and "none".
  const SortKey stored = key == SortKey::None ? SortKey::Name : key;
  Preferences::setText(QString::fromLatin1(Preferences::kSortKey), rawValue(stored));
  BrowserPreferences::instance().notify();
}

void BrowserState::setFilter(const QString& filter) {
  if (filter == m_filter) return;
  m_filter = filter;
  rearrange();
  Q_EMIT viewChanged();
}

void BrowserState::setFinderView(std::optional<FinderView> view) {
  if (view == m_finderView) return;
  m_finderView = std::move(view);
  rearrange();
  Q_EMIT viewChanged();
}

// ---- the file list ----------------------------------------------------------------------------

QList<Entry> BrowserState::arranged(const QList<Entry>& listed, const EntrySortKeys& keys,
                                    bool showHidden, const QString& filter, SortKey key,
                                    bool ascending) {
  // Hidden names and the filter pick indices; the order comes from keys made once per listing.
  QList<qsizetype> picked;
  picked.reserve(listed.size());
  for (qsizetype i = 0; i < listed.size(); ++i) {
    const Entry& e = listed[i];
    if (!showHidden && isHiddenName(e.name)) continue;
    if (!filter.isEmpty() && !e.name.contains(filter, Qt::CaseInsensitive)) continue;
    picked.append(i);
  }
  QList<Entry> shown;
  shown.reserve(picked.size());
  for (qsizetype i : keys.displayOrder(picked, key, ascending)) shown.append(listed[i]);
  return shown;
}

void BrowserState::rearrange() {
  QList<Entry> shown;
  if (m_listing) {
    if (m_keys.size() != m_listing->entries.size()) m_keys = EntrySortKeys(m_listing->entries);
    shown = arranged(m_listing->entries, m_keys, showHidden(), m_filter, sortKey(), ascending());
  }
  m_applyingRows = true;
  m_files->setRecords(std::move(shown));
  syncSelectionModel();
  m_applyingRows = false;
}

void BrowserState::syncSelectionModel() {
  const bool wasApplying = m_applyingRows;
  m_applyingRows = true;
  QItemSelection rows;
  if (!m_selection.isEmpty()) {
    const QList<Entry>& records = m_files->records();
    const int last = ColumnCount - 1;
    int runStart = -1;
    for (int row = 0; row <= records.size(); ++row) {
      const bool selected = row < records.size() && m_selection.contains(records[row].path);
      if (selected && runStart < 0) runStart = row;
      if (!selected && runStart >= 0) {
        rows.select(m_files->index(runStart, 0), m_files->index(row - 1, last));
        runStart = -1;
      }
    }
  }
  if (rows != m_selectionModel->selection())
    m_selectionModel->select(rows, QItemSelectionModel::ClearAndSelect);
  m_applyingRows = wasApplying;
}

void BrowserState::takeSelectionFrom(const QItemSelection& selected,
                                     const QItemSelection& deselected) {
  const QSet<QString> before = m_selection;
  const QList<Entry>& records = m_files->records();
  for (const QItemSelectionRange& range : deselected)
    for (int row = range.top(); row <= range.bottom(); ++row)
      if (row < records.size()) m_selection.remove(records[row].path);
  // A row stays selected while any of its cells is.
  for (const QItemSelectionRange& range : selected)
    for (int row = range.top(); row <= range.bottom(); ++row)
      if (row < records.size()) m_selection.insert(records[row].path);
  for (const QItemSelectionRange& range : deselected)
    for (int row = range.top(); row <= range.bottom(); ++row)
      if (row < records.size() && m_selectionModel->isRowSelected(row))
        m_selection.insert(records[row].path);
  if (m_selection != before) Q_EMIT selectionChanged();
}

void BrowserState::setSelection(const QSet<QString>& paths) {
  if (paths == m_selection) return;
  m_selection = paths;
  syncSelectionModel();
  Q_EMIT selectionChanged();
}

QList<Entry> BrowserState::selectedEntries() const {
  QList<Entry> out;
  if (!m_listing || m_selection.isEmpty()) return out;
  for (const Entry& e : m_listing->entries)
    if (m_selection.contains(e.path)) out.append(e);
  return out;
}

// ---- navigation -------------------------------------------------------------------------------

bool BrowserState::atBucketRoot() const {
  return m_listing && m_listing->features.bucketBased && m_path.isEmpty();
}

bool BrowserState::bucketsDenied() const {
  return m_path.isEmpty() && !isLocal() && m_error &&
         m_error->contains(QLatin1String("can't list buckets"));
}

QString BrowserState::startPath() const {
  if (auto remembered = Places::start(connectionId())) return *remembered;
  if (m_connection.root && !m_connection.root->isEmpty()) return *m_connection.root;
  if (isLocal()) return QDir::homePath();
  return {};
}

qint64 BrowserState::refreshKey() const {
  const qint64 here = m_app.changeCount(Location{connectionId(), PathRules::trimSlashes(m_path)});
  const qint64 root = m_app.changeCount(Location{connectionId(), QString()});
  return here + root;
}

void BrowserState::start() {
  if (!m_started) {
    m_started = true;
    m_lastRefreshKey = refreshKey();
  }
  const auto& request = m_app.browserRequest();
  if (request && request->connection == connectionId() && request->path) {
    takeRequest();
    return;
  }
  if (m_listing) return;
  navigate(startPath(), false);
  takeRequest();
}

void BrowserState::takeRequest() {
  const auto request = m_app.browserRequest();
  if (!request || request->connection != connectionId()) return;
  m_app.setBrowserRequest(std::nullopt);
  if (request->path) navigate(*request->path, true);
  if (request->window == BrowserRequest::Window::Garage) m_sheets->setShowGarage(true);
  if (request->window == BrowserRequest::Window::Storage) m_sheets->setShowStorageAdmin(true);
}

void BrowserState::navigate(const QString& to, bool record, bool fromColumns) {
  m_started = true;
  const QString target = PathRules::normalize(to, isLocal());
  const bool moved = target != m_path;
  if (record && moved) {
    m_back.append(m_path);
    m_forward.clear();
    Q_EMIT historyChanged();
  }
  if (moved && m_listing) {
    m_listing.reset();
    Q_EMIT listingChanged();
  }
  m_path = target;
  m_finderView.reset();
  cancelMeasure();
  if (m_folderSize) {
    m_folderSize.reset();
    Q_EMIT folderSizeChanged();
  }
  if (!fromColumns || !target.startsWith(m_columnRoot)) m_columnRoot = target;
  m_selection.clear();
  // The change counters of the new folder are its baseline: entering a folder reloads it once.
  m_lastRefreshKey = refreshKey();
  rearrange();
  if (moved) Q_EMIT pathChanged();
  Q_EMIT selectionChanged();
  Q_EMIT viewChanged();
  reload();
}

void BrowserState::goBack() {
  if (m_back.isEmpty()) return;
  const QString to = m_back.takeLast();
  m_forward.append(m_path);
  Q_EMIT historyChanged();
  navigate(to, false);
}

void BrowserState::goForward() {
  if (m_forward.isEmpty()) return;
  const QString to = m_forward.takeLast();
  m_back.append(m_path);
  Q_EMIT historyChanged();
  navigate(to, false);
}

void BrowserState::goUp() {
  if (auto parent = parentOf(m_path)) navigate(*parent, true);
}

std::optional<QString> BrowserState::parentOf(const QString& path) const {
  return PathRules::parentOf(path, isLocal());
}

void BrowserState::open(const Entry& entry) {
  if (entry.isDir) {
    navigate(entry.path, true);
    return;
  }
  m_app.open(entry, connectionId());
}

// ---- loading ----------------------------------------------------------------------------------

void BrowserState::setLoading(bool loading) {
  if (loading == m_loading) return;
  m_loading = loading;
  Q_EMIT loadingChanged();
}

void BrowserState::reload() {
  m_loadTask.cancel();
  const Location at{connectionId(), m_path};
  const quint64 generation = ++m_loadGeneration;
  setLoading(true);
  m_loadTask =
      api::browse::list(m_app.engine(), at, this, [this, at, generation](Reply<Listing> reply) {
        // A newer load cancelled this one, or replaced it after its answer was already queued.
        if (reply.cancelled() || generation != m_loadGeneration) return;
        if (!reply.ok()) {
          const bool hadListing = m_listing.has_value();
          m_listing.reset();
          rearrange();
          if (hadListing) Q_EMIT listingChanged();
          setError(reply.error().description());
          setLoading(false);
          return;
        }
        applyListing(std::move(reply.value()), at.path);
      });
}

void BrowserState::applyListing(Listing listing, const QString& listedPath) {
  if (listing.entries.size() < kBackgroundArrange) {
    EntrySortKeys keys(listing.entries);
    finishListing(std::move(listing), std::move(keys), listedPath, std::nullopt);
    return;
  }
  // A large folder: its sort keys (a collation key per name) and its rows are made on a worker
  // thread, so the window keeps answering; the folder shows when they are ready. `loading`
  // stays on meanwhile, and a newer load makes the result stale.
  struct Arranged {
    Listing listing;
    EntrySortKeys keys;
    QList<Entry> rows;
  };
  auto promise = std::make_shared<QPromise<Arranged>>();
  auto* watcher = new QFutureWatcher<Arranged>(this);
  const quint64 generation = m_loadGeneration;
  const bool hidden = showHidden();
  const QString filter = m_filter;
  // The folder's own settings are read after the listing: these are the ones in force until then.
  const SortKey key = sortKeyFromRaw(sortKeyRaw()).value_or(SortKey::Name);
  const bool up = sortAscending();
  connect(watcher, &QFutureWatcherBase::finished, this,
          [this, watcher, generation, listedPath, hidden, filter, key, up] {
            watcher->deleteLater();
            if (generation != m_loadGeneration || watcher->future().resultCount() == 0) return;
            Arranged done = watcher->future().takeResult();
            m_finderView.reset();
            const bool same = hidden == showHidden() && filter == m_filter && key == sortKey() &&
                              up == ascending();
            finishListing(std::move(done.listing), std::move(done.keys), listedPath,
                          same ? std::optional<QList<Entry>>(std::move(done.rows)) : std::nullopt);
          });
  watcher->setFuture(promise->future());
  QThreadPool::globalInstance()->start(
      [promise, listing = std::move(listing), hidden, filter, key, up]() {
        promise->start();
        EntrySortKeys keys(listing.entries);
        QList<Entry> rows = arranged(listing.entries, keys, hidden, filter, key, up);
        promise->addResult(Arranged{listing, std::move(keys), std::move(rows)});
        promise->finish();
      });
}

void BrowserState::finishListing(Listing listing, EntrySortKeys keys, const QString& listedPath,
                                 std::optional<QList<Entry>> rows) {
  m_listing = std::move(listing);
  m_keys = std::move(keys);
  setError(std::nullopt);
  loadAvailable(m_listing->features);
  if (m_listing->features.bucketBased) {
    const QStringList segments = listedPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!segments.isEmpty()) Places::remember(segments.first(), connectionId());
  }
  bool narrowed = false;
  if (!m_selection.isEmpty()) {
    QSet<QString> listed;
    listed.reserve(m_listing->entries.size());
    for (const Entry& e : m_listing->entries) listed.insert(e.path);
    narrowed = m_selection.removeIf([&](const QString& p) { return !listed.contains(p); }) > 0;
  }
  if (rows) {
    m_applyingRows = true;
    m_files->setRecords(std::move(*rows));
    syncSelectionModel();
    m_applyingRows = false;
  } else {
    rearrange();
  }
  Q_EMIT listingChanged();
  if (narrowed) Q_EMIT selectionChanged();
  setLoading(false);
  // The folder's own view settings (they may arrange the rows again).
  loadFinderView(*m_listing);
  Q_EMIT loaded();
}

void BrowserState::loadAvailable(const Features& features) {
  if (!features.about) {
    if (m_available) {
      m_available.reset();
      Q_EMIT availableChanged();
    }
    return;
  }
  api::browse::about(m_app.engine(), {connectionId()}, this,
                     [this](Reply<std::optional<Usage>> reply) {
                       if (reply.cancelled()) return;
                       std::optional<qint64> free;
                       if (reply.ok() && reply.value()) free = reply.value()->free;
                       if (free == m_available) return;
                       m_available = free;
                       Q_EMIT availableChanged();
                     });
}

bool BrowserState::macStorage() const {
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

void BrowserState::loadFinderView(const Listing& listing) {
  if (!macStorage()) return;
  const QString captured = m_path;
  auto apply = [this, captured](std::optional<FinderView> view) {
    if (m_path == captured) setFinderView(std::move(view));
  };
  if (isLocal()) {
    apply(FolderSettings::readLocal(captured));
    return;
  }
  const auto request = FolderSettings::fetchRequest(connectionId(), listing);
  if (!request) return apply(std::nullopt);
  api::browse::fetchOrNull(m_app.engine(), *request, this,
                           [apply](Reply<std::optional<api::browse::Fetched>> reply) {
                             if (reply.cancelled()) return;
                             if (!reply.ok() || !reply.value()) return apply(std::nullopt);
                             apply(FolderSettings::readFetched(reply.value()->path));
                           });
}

}  // namespace vfsapp
