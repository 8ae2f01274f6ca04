// BrowserState: its parts, the window's fields, opening an entry and the texts derived from the
// folder and its rows. The file operations are in BrowserStateOperations.cpp.
#include "Browser/BrowserState.h"

#include "Browser/BrowserTransfers.h"
#include "Helpers/Formats.h"

namespace vfsapp {

// The arrangement is created before the folder, which keeps a reference to it; members initialise
// in their declared order, so the header must keep m_arrangement above m_folder.
BrowserState::BrowserState(const BrowserServices& services, ConnectionItem connection,
                           QObject* parent)
    : QObject(parent),
      m_services(services),
      m_sheets(new BrowserSheets(this)),
      m_arrangement(new BrowserArrangement(this)),
      m_folder(new BrowserFolder(services.engine, services.session, std::move(connection),
                                 *m_arrangement, this)) {
  // The folder's history, free space and size signals aren't forwarded; a view that shows those
  // listens to folder() itself.
  BrowserFolder* f = m_folder;
  connect(f, &BrowserFolder::pathChanged, this, &BrowserState::pathChanged);
  connect(f, &BrowserFolder::listingChanged, this, &BrowserState::listingChanged);
  connect(f, &BrowserFolder::loadingChanged, this, &BrowserState::loadingChanged);
  connect(f, &BrowserFolder::errorChanged, this, &BrowserState::errorChanged);
  connect(f, &BrowserFolder::loaded, this, &BrowserState::loaded);
  connect(f, &BrowserFolder::areaRequested, this,
          [this](const AreaRequest& request) { m_sheets->setAreaRequest(request); });
  BrowserArrangement* a = m_arrangement;
  connect(a, &BrowserArrangement::selectionChanged, this, &BrowserState::selectionChanged);
  connect(a, &BrowserArrangement::viewChanged, this, &BrowserState::viewChanged);
}

BrowserState::~BrowserState() = default;

void BrowserState::open(const Entry& entry) {
  if (entry.isDir) {
    // Recorded in the history, so goBack() returns to the folder shown now.
    navigate(entry.path, true);
    return;
  }
  m_services.transfers.open(entry, connectionId());
}

// ---- the window's fields -------------------------------------------------------------------

void BrowserState::setShowInspector(bool show) {
  if (show == m_showInspector) return;
  m_showInspector = show;
  Q_EMIT inspectorChanged();
}

void BrowserState::setDropTargeted(bool targeted) {
  if (targeted == m_dropTargeted) return;
  m_dropTargeted = targeted;
  Q_EMIT dropTargetedChanged();
}

void BrowserState::setQuickLook(std::optional<QUrl> url, QList<QUrl> items) {
  if (url == m_quickLookUrl && items == m_quickLookItems) return;
  // The URL and its items change together under one signal, so a slot never sees a new URL with
  // the old items.
  m_quickLookUrl = std::move(url);
  m_quickLookItems = std::move(items);
  Q_EMIT quickLookChanged();
}

void BrowserState::setFetchingPreview(bool fetching) {
  if (fetching == m_fetchingPreview) return;
  m_fetchingPreview = fetching;
  Q_EMIT quickLookChanged();
}

// ---- derived texts ----------------------------------------------------------------------------

QString BrowserState::subtitle() const {
  return listing() ? subtitleFor(listing()->entries, m_arrangement->showHidden()) : QString();
}

// Counts the listing's entries, so 5 entries with 2 hidden names give "3 items, 2 hidden"; with
// hidden files shown the same folder reads "5 items".
QString BrowserState::subtitleFor(const QList<Entry>& listed, bool showHidden) {
  qsizetype hidden = 0;
  if (!showHidden)
    for (const Entry& e : listed)
      if (isHiddenName(e.name)) ++hidden;
  const qsizetype shown = listed.size() - hidden;
  QString text = Fmt::counted(shown, QStringLiteral("item"), QStringLiteral("items"), QLocale::c());
  if (hidden > 0)
    text += QStringLiteral(", ") + QString::number(hidden) + QStringLiteral(" hidden");
  return text;
}

// Counts the rows shown, unlike subtitle(), which counts the listing; empty until a listing is in.
QString BrowserState::statusText() const {
  return listing() ? statusLine(entries().size(), m_folder->available(), m_folder->folderSize())
                   : QString();
}

// Free space takes precedence: a measured size shows only when no free space is known. With 3 rows
// and 12 measured files the line starts with "3 items" and ends with "in 12 files".
QString BrowserState::statusLine(qsizetype n, const std::optional<qint64>& available,
                                 const std::optional<FolderSize>& size) {
  QString text = Fmt::counted(n, QStringLiteral("item"), QStringLiteral("items"));
  if (available)
    return text + QStringLiteral(", ") + Fmt::bytes(*available) + QStringLiteral(" available");
  if (size) {
    text += QStringLiteral(", ") + Fmt::bytes(size->bytes) + QStringLiteral(" in ") +
            Fmt::counted(size->objects, QStringLiteral("file"), QStringLiteral("files"));
  }
  return text;
}

QString BrowserState::deleteTitle(const QList<Entry>& entries) {
  // The name is joined on rather than passed through arg(), so a "%1" in it stays as it is.
  if (entries.size() == 1)
    return QStringLiteral("Delete \u201C") + entries.first().name + QStringLiteral("\u201D?");
  return QStringLiteral("Delete %1 items?").arg(entries.size());
}

QString BrowserState::deleteMessage(const QList<Entry>& entries) {
  // One folder among the entries is enough for the stronger warning.
  for (const Entry& e : entries)
    if (e.isDir)
      return QStringLiteral("Folders are deleted with everything in them. This can't be undone.");
  return QStringLiteral("This can't be undone.");
}

// Inside "photos/2024" the bucket is "photos", whatever is selected. Elsewhere it takes exactly
// one selected bucket; an entry with isBucket unset doesn't count.
std::optional<QString> BrowserState::currentBucket() const {
  if (listing() && listing()->features.bucketBased && !path().isEmpty()) {
    const QStringList parts = path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty()) return parts.first();
  }
  const QList<Entry> selected = selectedEntries();
  if (selected.size() == 1 && selected.first().isBucket.value_or(false))
    return selected.first().name;
  return std::nullopt;
}

std::optional<QString> BrowserState::emptyTitle() const {
  // Looks at the listing rather than the rows: a folder holding only hidden files has no empty
  // title. Loading or an error also suppresses it, so the panel doesn't claim emptiness too early.
  if (!listing() || !listing()->entries.isEmpty() || loading() || error()) return std::nullopt;
  return atBucketRoot() ? QStringLiteral("No buckets") : QStringLiteral("Empty folder");
}

}  // namespace vfsapp
