/*
 * Caches the listings of parent folders and turns them into ordered rows. show() drops requests
 * and failure marks of folders no longer shown, then requests those neither cached, in flight nor
 * failed; an answer with a listing fills the cache and emits listed(). keep() fills the same cache
 * without a request, and arrange() reads from it, working off the main thread and using a ticket
 * per folder to recognise outdated results.
 */
#include "Browser/ColumnListings.h"

#include <QPointer>

#include "Async/OffThread.h"
#include "Browser/BrowserArrangement.h"
#include "Client/Api/Browse.h"

namespace vfsapp {

ColumnListings::ColumnListings(Engine& engine, QString connection, QObject* parent)
    : QObject(parent), m_engine(engine), m_connection(std::move(connection)) {}

void ColumnListings::show(const QStringList& parents, qint64 refreshKey) {
  if (m_refreshKey != refreshKey) {
    m_refreshKey = refreshKey;
    m_listings.clear();
    // Requests under the old key are cancelled and forgotten together: a folder left in m_inFlight
    // would be skipped below and not listed under the new key.
    for (CallHandle& call : m_inFlight) call.cancel();
    m_inFlight.clear();
    m_failed.clear();
  }
  // A column that went away and comes back is asked for again.
  for (auto it = m_failed.begin(); it != m_failed.end();)
    it = parents.contains(*it) ? std::next(it) : m_failed.erase(it);
  for (auto it = m_inFlight.begin(); it != m_inFlight.end();) {
    if (parents.contains(it.key())) {
      ++it;
      continue;
    }
    it->cancel();
    it = m_inFlight.erase(it);
  }
  for (const QString& folder : parents) {
    // The failure mark keeps repeated calls with the same parents from sending a failing request
    // again and again.
    if (m_listings.contains(folder) || m_inFlight.contains(folder) || m_failed.contains(folder))
      continue;
    ++m_sent;
    const qint64 key = refreshKey;
    m_inFlight.insert(
        folder, api::browse::listOrNull(m_engine, Location{m_connection, folder}, this,
                                        [this, folder, key](Reply<std::optional<Listing>> reply) {
                                          // A reply for an older key must leave before the removal
                                          // below, because m_inFlight may already hold the newer
                                          // request for this folder.
                                          if (reply.cancelled() || m_refreshKey != key) return;
                                          m_inFlight.remove(folder);
                                          // Kept under the column's own folder text, whatever path
                                          // the reply names.
                                          if (!reply.ok() || !reply.value()) {
                                            m_failed.insert(folder);
                                            return;
                                          }
                                          m_listings.insert(folder, *reply.value());
                                          // One counter serves all folders and is raised before
                                          // use, so the first version is 1 and 0 stays free for
                                          // none.
                                          m_versions.insert(folder, ++m_nextVersion);
                                          Q_EMIT listed(folder);
                                        }));
  }
}

void ColumnListings::keep(const QString& folder, const Listing& listing) {
  m_listings.insert(folder, listing);
  m_versions.insert(folder, ++m_nextVersion);
  // The request under way is dropped so that its answer can't replace the listing just kept.
  if (auto it = m_inFlight.find(folder); it != m_inFlight.end()) {
    it->cancel();
    m_inFlight.erase(it);
  }
}

const Listing* ColumnListings::listing(const QString& folder) const {
  const auto it = m_listings.constFind(folder);
  // Points into the hash, so it holds only until the cache next changes.
  return it == m_listings.constEnd() ? nullptr : &*it;
}

void ColumnListings::arrange(const QString& folder, const ColumnOrder& order, QList<Entry> base,
                             QObject* context, std::function<void(Arranged)> done) {
  const Listing* listing = this->listing(folder);
  if (!listing) return;
  const Latest::Ticket ticket = m_arranging[folder].next();
  // The worker gets its own entries, order and base, so show() may empty the cache meanwhile.
  offThread::run(
      this,
      [entries = listing->entries, order, base = std::move(base)]() mutable {
        Arranged result;
        result.rows =
            BrowserArrangement::arranged(entries, EntrySortKeys(entries), order.showHidden,
                                         order.filter, order.key, order.ascending);
        result.diff = ListModel<Entry>::diff(base, result.rows);
        // Moved only after the diff has read it.
        result.base = std::move(base);
        return result;
      },
      [this, folder, ticket, context = QPointer<QObject>(context),
       done = std::move(done)](Arranged result) {
        ++m_finished;
        // A newer arrangement of the folder, or its drop, makes this one stale.
        const auto newest = m_arranging.constFind(folder);
        if (newest == m_arranging.cend() || !newest->isCurrent(ticket) || !context) return;
        m_arranging.remove(folder);
        done(std::move(result));
      });
}

void ColumnListings::dropArrangement(const QString& folder) { m_arranging.remove(folder); }

}  // namespace vfsapp
