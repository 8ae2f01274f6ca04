// The file operations of BrowserState (new folder, rename, delete, moves and uploads), the
// folder measurement, the setters of the modal fields and the texts derived from the state.
#include "App/AppState.h"
#include "Browser/BrowserState.h"
#include "Browser/MovePayload.h"
#include "Browser/PathRules.h"
#include "Client/Api/Browse.h"
#include "Client/Empty.h"
#include "Helpers/Formats.h"
#include "Records/Hello.h"

namespace vfsapp {

namespace {

// Spaces and tabs only.
QString trimBlanks(const QString& text) {
  qsizetype b = 0, e = text.size();
  auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  return text.mid(b, e - b);
}

void run(const std::function<void()>& done) {
  if (done) done();
}

// Sends a change of the folder (new folder, rename) that outlives the browser; when it is done
// a browser still open lists the folder again, or shows why the change failed.
// `send` starts the change with the engine as the context and the given continuation.
void changeThenReload(Engine& engine, BrowserState* state,
                      const std::function<void(Engine&, api::Done<OK>)>& send,
                      std::function<void()> done) {
  QPointer<BrowserState> self(state);
  send(engine, [self, done](Reply<OK> reply) {
    if (self) {
      if (reply.ok())
        self->reload();
      else if (!reply.cancelled())
        self->setError(reply.error().description());
    }
    run(done);
  });
}

}  // namespace

// ---- setters ----------------------------------------------------------------------------------

void BrowserState::setError(std::optional<QString> error) {
  if (error == m_error) return;
  m_error = std::move(error);
  Q_EMIT errorChanged();
}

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
  return m_listing ? subtitleFor(m_listing->entries, showHidden()) : QString();
}

QString BrowserState::subtitleFor(const QList<Entry>& listed, bool showHidden) {
  qsizetype hidden = 0;
  if (!showHidden)
    for (const Entry& e : listed)
      if (isHiddenName(e.name)) ++hidden;
  const qsizetype shown = listed.size() - hidden;
  QString text =
      shown == 1 ? QStringLiteral("1 item") : QString::number(shown) + QStringLiteral(" items");
  if (hidden > 0)
    text += QStringLiteral(", ") + QString::number(hidden) + QStringLiteral(" hidden");
  return text;
}

QString BrowserState::statusText() const {
  return m_listing ? statusLine(entries().size(), m_available, m_folderSize) : QString();
}

QString BrowserState::statusLine(qsizetype n, const std::optional<qint64>& available,
                                 const std::optional<FolderSize>& size) {
  QString text = n == 1 ? QStringLiteral("1 item") : Fmt::count(n) + QStringLiteral(" items");
  if (available)
    return text + QStringLiteral(", ") + Fmt::bytes(*available) + QStringLiteral(" available");
  if (size) {
    text += QStringLiteral(", ") + Fmt::bytes(size->bytes) + QStringLiteral(" in ") +
            Fmt::count(size->objects) + QStringLiteral(" file");
    if (size->objects != 1) text += QLatin1Char('s');
  }
  return text;
}

QString BrowserState::deleteTitle(const QList<Entry>& entries) {
  if (entries.size() == 1)
    return QStringLiteral("Delete \u201C") + entries.first().name + QStringLiteral("\u201D?");
  return QStringLiteral("Delete %1 items?").arg(entries.size());
}

QString BrowserState::deleteMessage(const QList<Entry>& entries) {
  for (const Entry& e : entries)
    if (e.isDir)
      return QStringLiteral("Folders are deleted with everything in them. This can't be undone.");
  return QStringLiteral("This can't be undone.");
}

QList<Crumb> BrowserState::crumbs() const {
  QList<Crumb> out;
  QString accumulated;
  for (const QString& segment : m_path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (accumulated.isEmpty() && !isLocal())
      accumulated = segment;
    else
      accumulated += QLatin1Char('/') + segment;
    out.append(Crumb{segment, accumulated});
  }
  return out;
}

std::optional<QString> BrowserState::currentBucket() const {
  if (m_listing && m_listing->features.bucketBased && !m_path.isEmpty()) {
    const QStringList parts = m_path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty()) return parts.first();
  }
  const QList<Entry> selected = selectedEntries();
  if (selected.size() == 1 && selected.first().isBucket.value_or(false))
    return selected.first().name;
  return std::nullopt;
}

std::optional<QString> BrowserState::emptyTitle() const {
  if (!m_listing || !m_listing->entries.isEmpty() || m_loading || m_error) return std::nullopt;
  return atBucketRoot() ? QStringLiteral("No buckets") : QStringLiteral("Empty folder");
}

// ---- file operations --------------------------------------------------------------------------

void BrowserState::mkdir(const QString& name, std::function<void()> done) {
  const QString trimmed = trimBlanks(name);
  if (trimmed.isEmpty()) return run(done);
  const Location target{connectionId(), PathRules::join(m_path, trimmed)};
  changeThenReload(
      m_app.engine(), this,
      [target](Engine& engine, api::Done<OK> reply) {
        api::browse::mkdir(engine, target, &engine, std::move(reply));
      },
      std::move(done));
}

void BrowserState::rename(const Entry& entry, const QString& newName, std::function<void()> done) {
  const QString trimmed = trimBlanks(newName);
  if (trimmed.isEmpty() || trimmed == entry.name) return run(done);
  QString to = trimmed;
  if (auto parent = PathRules::parentOf(entry.path, isLocal()))
    to = PathRules::join(*parent, trimmed);
  const api::browse::RenameParams params{connectionId(), entry.path, to};
  changeThenReload(
      m_app.engine(), this,
      [params](Engine& engine, api::Done<OK> reply) {
        api::browse::rename(engine, params, &engine, std::move(reply));
      },
      std::move(done));
}

void BrowserState::remove(const QList<Entry>& entries, std::function<void()> done) {
  if (entries.isEmpty()) return run(done);
  api::browse::DeleteParams params{connectionId(), {}};
  for (const Entry& e : entries) params.paths.append(e.path);
  setLoading(true);
  QPointer<BrowserState> self(this);
  api::browse::remove(m_app.engine(), params, &m_app.engine(), [self, done](Reply<OK> reply) {
    if (!self) return run(done);
    self->reload();
    if (reply.ok() || reply.cancelled()) return run(done);
    // The folder shows what is left; the delete's text stays beside it unless the relisting
    // failed too (its own text is shown then).
    const QString failure = reply.error().description();
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = connect(self, &BrowserState::loadingChanged, self, [self, conn, failure, done] {
      if (self->loading()) return;
      disconnect(*conn);
      if (!self->error()) self->setError(failure);
      run(done);
    });
  });
}

std::optional<QStringList> BrowserState::movablePaths(const QStringList& texts,
                                                      const QString& intoPath) const {
  std::optional<MovePayload> payload;
  for (const QString& text : texts)
    if ((payload = MovePayload::decode(text))) break;
  if (!payload || payload->connection != connectionId()) return std::nullopt;
  const QString destination = PathRules::trimSlashes(intoPath);
  const bool buckets = m_listing && m_listing->features.bucketBased;
  QStringList taken;
  for (const QString& path : payload->paths) {
    const QString p = PathRules::trimSlashes(path);
    // An empty line names no item (moving the root is never meant).
    if (p.isEmpty()) continue;
    if (buckets && !p.contains(QLatin1Char('/'))) continue;
    if (p == destination) continue;
    if (destination.startsWith(p + QLatin1Char('/'))) continue;
    const qsizetype cut = p.lastIndexOf(QLatin1Char('/'));
    const QString parent = cut < 0 ? QString() : p.left(cut);
    if (parent == destination) continue;
    taken.append(path);
  }
  if (taken.isEmpty()) return std::nullopt;
  return taken;
}

bool BrowserState::handleDrop(const QStringList& texts, const QString& intoPath) {
  const auto taken = movablePaths(texts, intoPath);
  if (!taken) return false;
  if (isLocal()) {
    move(*taken, intoPath);
    return true;
  }
  QList<Entry> known;
  if (m_listing)
    for (const Entry& e : m_listing->entries)
      if (taken->contains(e.path)) known.append(e);
  m_sheets->setPendingMove(PendingMove{*taken, intoPath, known});
  return true;
}

void BrowserState::move(const QStringList& paths, const QString& destination,
                        std::function<void()> done) {
  m_app.move(connectionId(), paths, destination,
             [done](const std::optional<Transfer>&) { run(done); });
}

void BrowserState::upload(const QList<QUrl>& files) {
  QList<QUrl> local;
  for (const QUrl& url : files)
    if (url.isLocalFile()) local.append(url);
  if (local.isEmpty()) return;
  m_app.upload(local, Location{connectionId(), m_path});
}

// ---- folder size ------------------------------------------------------------------------------

void BrowserState::cancelMeasure() {
  m_sizeTask.cancel();
  m_sizeTask = {};
  if (m_sizing) {
    m_sizing = false;
    Q_EMIT folderSizeChanged();
  }
}

void BrowserState::measureFolder() {
  if (m_sizing) return cancelMeasure();
  const Location at{connectionId(), m_path};
  m_sizing = true;
  Q_EMIT folderSizeChanged();
  m_sizeTask = api::browse::size(m_app.engine(), at, this, [this, at](Reply<FolderSize> reply) {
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
