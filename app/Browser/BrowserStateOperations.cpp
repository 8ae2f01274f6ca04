// The file operations of BrowserState: new folder, rename, delete, drops, moves and uploads.
#include "Browser/BrowserTransfers.h"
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
  // Text of blanks alone moves b up to e, and the second loop then has nothing to take, so the
  // result is empty.
  qsizetype b = 0, e = text.size();
  auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  // For two blanks, "docs" and one blank, b stops at 2 and e at 6, giving the 4 characters
  // between.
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
  // Turns null when the browser is destroyed, so a late reply can't reach a dead object.
  QPointer<BrowserState> self(state);
  send(engine, [self, done](Reply<OK> reply) {
    if (self) {
      if (reply.ok())
        self->reload();
      else if (!reply.cancelled())
        self->setError(reply.error().description());
    }
    // Runs after success, failure and cancellation alike, and also when the browser is gone.
    run(done);
  });
}

}  // namespace

// ---- file operations --------------------------------------------------------------------------

void BrowserState::mkdir(const QString& name, std::function<void()> done) {
  const QString trimmed = trimBlanks(name);
  if (trimmed.isEmpty()) return run(done);
  // Built now and captured by value, so the request keeps the folder that was shown when it was
  // made.
  const Location target{connectionId(), PathRules::join(path(), trimmed)};
  changeThenReload(
      m_services.engine, this,
      [target](Engine& engine, api::Done<OK> reply) {
        api::browse::mkdir(engine, target, &engine, std::move(reply));
      },
      std::move(done));
}

void BrowserState::rename(const Entry& entry, const QString& newName, std::function<void()> done) {
  const QString trimmed = trimBlanks(newName);
  // Compared after trimming, so adding a blank to the end of the old name sends nothing.
  if (trimmed.isEmpty() || trimmed == entry.name) return run(done);
  QString to = trimmed;
  // The parent comes from the entry's own path, not from path(), so the entry stays in its folder.
  // Without a parent the trimmed name alone is the target.
  if (auto parent = PathRules::parentOf(entry.path, isLocal()))
    to = PathRules::join(*parent, trimmed);
  const api::browse::RenameParams params{connectionId(), entry.path, to};
  changeThenReload(
      m_services.engine, this,
      [params](Engine& engine, api::Done<OK> reply) {
        api::browse::rename(engine, params, &engine, std::move(reply));
      },
      std::move(done));
}

void BrowserState::remove(const QList<Entry>& entries, std::function<void()> done) {
  if (entries.isEmpty()) return run(done);
  api::browse::DeleteParams params{connectionId(), {}};
  for (const Entry& e : entries) params.paths.append(e.path);
  m_folder->setLoading(true);
  QPointer<BrowserState> self(this);
  // With the engine as the context instead of this browser, the reply doesn't depend on the
  // browser living on, and `done` still runs through the null check.
  api::browse::remove(m_services.engine, params, &m_services.engine, [self, done](Reply<OK> reply) {
    if (!self) return run(done);
    self->reload();
    if (reply.ok() || reply.cancelled()) return run(done);
    // The folder shows what is left; the delete's text stays beside it unless the relisting
    // failed too (its own text is shown then).
    const QString failure = reply.error().description();
    // The slot needs its own connection to disconnect itself, but the handle exists only once
    // connect() returns; the shared pointer is filled in afterwards.
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = connect(self, &BrowserState::loadingChanged, self, [self, conn, failure, done] {
      // The signal also reports loading that begins; only its end tells how the relisting went.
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
  // Only the first text that decodes counts: if it names another connection, later texts aren't
  // tried.
  if (!payload || payload->connection != connectionId()) return std::nullopt;
  const QString destination = PathRules::trimSlashes(intoPath);
  const bool buckets = listing() && listing()->features.bucketBased;
  QStringList taken;
  // Dropping on "docs/2024" skips "docs" (it holds the destination), "docs/2024" (the destination
  // itself) and "docs/2024/a" (already there), but takes "docs/b".
  for (const QString& path : payload->paths) {
    const QString p = PathRules::trimSlashes(path);
    // An empty line names no item (moving the root is never meant).
    if (p.isEmpty()) continue;
    // In a bucket-based listing a path without a slash is a bucket itself, which isn't moved.
    if (buckets && !p.contains(QLatin1Char('/'))) continue;
    if (p == destination) continue;
    // The added slash keeps "doc" from counting as a parent of "docs/x".
    if (destination.startsWith(p + QLatin1Char('/'))) continue;
    const qsizetype cut = p.lastIndexOf(QLatin1Char('/'));
    const QString parent = cut < 0 ? QString() : p.left(cut);
    if (parent == destination) continue;
    // The path is kept untrimmed, as handleDrop() compares it with the listed entries' paths.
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
  // May find fewer entries than there are paths, since a dragged item needn't be in the folder
  // shown; the pending move carries all the paths regardless.
  for (const Entry& e : m_arrangement->listed())
    if (taken->contains(e.path)) known.append(e);
  m_sheets->setPendingMove(PendingMove{*taken, intoPath, known});
  return true;
}

void BrowserState::move(const QStringList& paths, const QString& destination,
                        std::function<void()> done) {
  // The transfer is ignored because `done` only marks the end, failed or not.
  m_services.transfers.move(connectionId(), paths, destination,
                            [done](const std::optional<Transfer>&) { run(done); });
}

void BrowserState::upload(const QList<QUrl>& files) {
  QList<QUrl> local;
  // Other URLs are dropped here because BrowserTransfers::upload() calls toLocalFile() on each
  // one, which gives an empty path for them.
  for (const QUrl& url : files)
    if (url.isLocalFile()) local.append(url);
  if (local.isEmpty()) return;
  m_services.transfers.upload(local, Location{connectionId(), path()});
}

}  // namespace vfsapp
