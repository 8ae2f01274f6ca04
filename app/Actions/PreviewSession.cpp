/*
 * Turns a browser selection into a list of file URLs and the one among them on show. Each new
 * preview first ends the fetch before it; local entries become URLs directly, while remote ones
 * are copied in a chain where each reply starts the next fetch. A generation ticket travels along
 * the chain, so a reply from an abandoned one stops there.
 */
#include "Actions/PreviewSession.h"

#include "Client/Api/Browse.h"

namespace vfsapp {

PreviewSession::PreviewSession(Engine& engine, QString connection, QObject* parent)
    : QObject(parent), m_engine(engine), m_connection(std::move(connection)) {}

void PreviewSession::toggle(const QList<Entry>& selected) {
  // A running fetch counts as open, so a second press before the first copy arrives calls it off.
  if (!m_current && !m_fetching) return show(selected);
  cancelFetch();
  setCurrentValue(std::nullopt);
}

void PreviewSession::selectionChanged(const QList<Entry>& selected) {
  // Only an open panel follows; a fetch that hasn't opened it yet carries on.
  if (m_current) show(selected);
}

void PreviewSession::panelClosed() { setCurrentValue(std::nullopt); }

void PreviewSession::setCurrent(const QUrl& url) {
  if (m_items.contains(url)) setCurrentValue(url);
}

void PreviewSession::show(const QList<Entry>& entries) {
  cancelFetch();
  if (entries.isEmpty()) return setCurrentValue(std::nullopt);
  if (m_connection == QLatin1String("local")) {
    QList<QUrl> urls;
    for (const Entry& e : entries) urls << QUrl::fromLocalFile(e.path);
    // The items go first, so a listener to currentChanged already finds the list that holds the
    // new file.
    setItems(urls);
    return setCurrentValue(urls.first());
  }
  QList<Entry> files;
  for (const Entry& e : entries)
    if (!e.isDir) files << e;
  if (files.isEmpty()) {
    setCurrentValue(std::nullopt);
    Q_EMIT inspectorRequested();
    return;
  }
  setFetching(true);
  // The ticket is read after cancelFetch has moved the generation, so it belongs to this preview.
  fetchNext(m_generation.current(), files, 0, {});
}

void PreviewSession::fetchNext(Latest::Ticket generation, QList<Entry> files, int index,
                               QList<QUrl> urls) {
  if (index >= files.size()) {
    setItems(urls);
    if (!m_current && !urls.isEmpty()) setCurrentValue(urls.first());
    setFetching(false);
    return;
  }
  const Entry file = files[index];
  m_call = api::browse::fetch(
      m_engine, {m_connection, file.path, kMaxBytes}, this,
      [this, generation, files, index, urls,
       name = file.name](Reply<api::browse::Fetched> reply) mutable {
        // A cancelled fetch, or one a newer preview replaced, ends without touching anything.
        if (reply.cancelled() || !m_generation.isCurrent(generation)) return;
        if (reply.ok())
          urls << QUrl::fromLocalFile(reply.value().path);
        else
          Q_EMIT failed(
              QStringLiteral("Quick Look: %1: %2").arg(name, reply.error().description()));
        // If the first of three files fails, the second copy makes the list one long and opens the
        // panel. A failure after one success leaves the size at 1 too; reply.ok() keeps that from
        // setting the same file again.
        if (urls.size() == 1 && reply.ok()) {
          // The panel opens on the first copy while the others are still being fetched.
          setItems(urls);
          setCurrentValue(urls.first());
        }
        fetchNext(generation, std::move(files), index + 1, std::move(urls));
      });
}

void PreviewSession::cancelFetch() {
  // The generation moves before the cancel, so a reply that still comes through holds an outdated
  // ticket.
  m_generation.next();
  m_call.cancel();
  setFetching(false);
}

void PreviewSession::setCurrentValue(std::optional<QUrl> url) {
  if (m_current == url) return;
  m_current = std::move(url);
  Q_EMIT currentChanged();
}

void PreviewSession::setItems(QList<QUrl> items) {
  if (m_items == items) return;
  m_items = std::move(items);
  Q_EMIT itemsChanged();
}

void PreviewSession::setFetching(bool on) {
  if (m_fetching == on) return;
  m_fetching = on;
  Q_EMIT fetchingChanged();
}

}  // namespace vfsapp
