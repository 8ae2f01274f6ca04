/*
 * Turns typed text into folder suggestions. Each change of text starts a new generation, cancels
 * the request under way and restarts the pause timer; when that fires, the text is split into
 * parent and leaf, and the parent's entries come from the cache or the engine. Both routes end in
 * the same filtering step, which replaces the suggestions and resets the highlight.
 */
#include "Browser/GoToFolder.h"

#include "Client/Engine.h"
#include "Browser/DisplayOrder.h"
#include "Browser/PathRules.h"
#include "Client/Api/Browse.h"

namespace vfsapp {

GoToFolder::GoToFolder(Engine& engine, QString connectionId, QObject* parent)
    : QObject(parent), m_engine(engine), m_connection(std::move(connectionId)) {
  m_pause.setSingleShot(true);
  m_pause.setInterval(kPauseMs);
  connect(&m_pause, &QTimer::timeout, this, [this] {
    const auto [parent, leaf] = split();
    lookup(parent, leaf, m_generation.current());
  });
}

QString GoToFolder::placeholder() const {
  return isLocal() ? QStringLiteral("/path/to/folder") : QStringLiteral("bucket/folder");
}

QString GoToFolder::expanded() const { return isLocal() ? PathRules::expandTilde(m_text) : m_text; }

// Cuts at the last slash: "/usr/lo" gives ("/usr", "lo"), while "/us" gives ("/", "us") on this
// computer and ("", "us") on other connections.
std::pair<QString, QString> GoToFolder::split() const {
  const QString e = expanded();
  const qsizetype cut = e.lastIndexOf(QLatin1Char('/'));
  if (cut < 0) return {isLocal() ? QStringLiteral("/") : QString(), e};
  QString parent = e.left(cut);
  if (parent.isEmpty() && isLocal()) parent = QStringLiteral("/");
  return {parent, e.mid(cut + 1)};
}

void GoToFolder::setText(const QString& text) {
  if (text == m_text) return;
  m_text = text;
  Q_EMIT textChanged();
  // A newer keystroke replaces the lookup in progress (its request is cancelled).
  m_generation.next();
  m_request.cancel();
  m_pause.start();
}

void GoToFolder::lookup(const QString& parent, const QString& leaf, Latest::Ticket generation) {
  // Tests for the key, not for entries, because an empty cached list is an answer too and must not
  // be requested again.
  if (m_listings.contains(parent)) return finish(m_listings.value(parent), parent, leaf);
  m_request = api::browse::listOrNull(
      m_engine, Location{m_connection, parent}, this,
      [this, parent, leaf, generation](Reply<std::optional<Listing>> reply) {
        // The generation check drops a reply that belongs to older text, so it can't overwrite the
        // suggestions for newer text.
        if (reply.cancelled() || !m_generation.isCurrent(generation)) return;
        // A failed listing counts as a parent without folders for as long as the sheet is open.
        QList<Entry> entries;
        if (reply.ok() && reply.value()) entries = reply.value()->entries;
        m_listings.insert(parent, entries);
        finish(entries, parent, leaf);
      });
}

void GoToFolder::finish(const QList<Entry>& entries, const QString& parent, const QString& leaf) {
  const bool dotted = leaf.startsWith(QLatin1Char('.'));
  const QString lowLeaf = leaf.toLower();
  QList<Entry> kept;
  for (const Entry& e : entries) {
    if (!e.isDir) continue;
    if (!dotted && e.name.startsWith(QLatin1Char('.'))) continue;
    if (!leaf.isEmpty() && !e.name.toLower().startsWith(lowLeaf)) continue;
    kept.append(e);
  }
  kept = sortedForDisplay(kept, SortKey::Name, true);
  // Cut only after sorting, so the rows kept are the first 50 in display order.
  if (kept.size() > kMaxSuggestions) kept.resize(kMaxSuggestions);
  QStringList paths;
  for (const Entry& e : kept) {
    if (parent.isEmpty())
      paths.append(e.name);
    else if (parent.endsWith(QLatin1Char('/')))
      paths.append(parent + e.name);
    else
      paths.append(parent + QLatin1Char('/') + e.name);
  }
  // A lone suggestion equal to the typed path would offer nothing new, so the list is emptied.
  if (paths.size() == 1 && paths.first() == expanded()) paths.clear();
  m_suggestions = paths;
  // Reset before either signal, so listeners don't meet the old row with the new list.
  m_highlighted = 0;
  Q_EMIT suggestionsChanged();
  Q_EMIT highlightedChanged();
}

void GoToFolder::move(int step) {
  const int count = int(m_suggestions.size());
  if (count == 0) return;
  // The remainder of a negative number is negative in C++, hence the added count: from row 0 of 5,
  // a step of -1 gives -1, then 4.
  setHighlighted(((m_highlighted + step) % count + count) % count);
}

void GoToFolder::setHighlighted(int row) {
  if (row < 0 || row >= m_suggestions.size() || row == m_highlighted) return;
  m_highlighted = row;
  Q_EMIT highlightedChanged();
}

void GoToFolder::complete() {
  if (m_highlighted < 0 || m_highlighted >= m_suggestions.size()) return;
  // The trailing slash leaves an empty leaf, so the next lookup offers that folder's own
  // subfolders.
  setText(m_suggestions[m_highlighted] + QLatin1Char('/'));
}

QString GoToFolder::chosenPath() const {
  const QString path = m_suggestions.isEmpty() ? m_text : m_suggestions.value(m_highlighted);
  return commitPath(path, isLocal());
}

QString GoToFolder::commitPath(const QString& path, bool local) {
  qsizetype b = 0, e = path.size();
  auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  while (b < e && blank(path[b])) ++b;
  while (e > b && blank(path[e - 1])) --e;
  const QString trimmed = path.mid(b, e - b);
  return local ? PathRules::expandTilde(trimmed) : trimmed;
}

QStringList GoToFolder::crumbParts(const QString& path) {
  return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

}  // namespace vfsapp
