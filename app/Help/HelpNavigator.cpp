/*
 * Tracks the selected help page and a browser-like history of slugs, filters the table of contents
 * and sorts clicked links. New visits go through select() and recordVisit(), which cut off the
 * forward part; goBack() and goForward() only move the index. State is changed before the signals
 * are emitted, so a slot reads the new values. The library is held by reference and must outlive
 * the navigator.
 */
#include "Help/HelpNavigator.h"

#include <QUrl>

#include "Help/Markdown.h"

namespace vfsapp {

HelpNavigator::HelpNavigator(const HelpLibrary& library, QObject* parent)
    : QObject(parent), m_library(library) {
  if (!m_library.allPages().isEmpty()) {
    m_selection = m_library.allPages().first().slug;
    m_history << *m_selection;
  }
}

std::optional<HelpPage> HelpNavigator::currentPage() const {
  if (!m_selection) return std::nullopt;
  return m_library.page(*m_selection);
}

void HelpNavigator::select(const std::optional<QString>& slug) {
  if (slug == m_selection) return;
  m_selection = slug;
  // Clearing the selection leaves the history and its index as they were.
  if (slug) recordVisit(*slug);
  emit selectionChanged();
}

void HelpNavigator::recordVisit(const QString& slug) {
  // Reached when the selection was cleared and the same page is chosen again: the history already
  // stands on it and must not list it twice.
  if (m_historyIndex >= 0 && m_historyIndex < m_history.size() &&
      m_history.at(m_historyIndex) == slug)
    return;
  // A visit after going back drops what lay ahead: with a, b, c and index 0, visiting d leaves a,
  // d and index 1.
  if (m_historyIndex < m_history.size() - 1) m_history.resize(m_historyIndex + 1);
  m_history << slug;
  m_historyIndex = int(m_history.size()) - 1;
  emit historyChanged();
}

void HelpNavigator::showHistoryEntry() {
  // Moving through the history records nothing.
  m_selection = m_history.at(m_historyIndex);
  emit historyChanged();
  emit selectionChanged();
}

void HelpNavigator::goBack() {
  if (!canGoBack()) return;
  --m_historyIndex;
  showHistoryEntry();
}

void HelpNavigator::goForward() {
  if (!canGoForward()) return;
  ++m_historyIndex;
  showHistoryEntry();
}

void HelpNavigator::setSearch(const QString& text) {
  if (text == m_search) return;
  m_search = text;
  emit searchChanged();
}

QList<HelpSection> HelpNavigator::filteredSections() const {
  const QString q = Markdown::trim(m_search).toLower();
  if (q.isEmpty()) return m_library.sections();
  QList<HelpSection> out;
  for (const HelpSection& section : m_library.sections()) {
    HelpSection kept{section.title, {}};
    for (const HelpPage& page : section.pages) {
      // Title and description first: a page's text is read only when neither matches.
      if (page.title.toLower().contains(q) || page.desc.toLower().contains(q) ||
          m_library.markdown(page.slug).toLower().contains(q))
        kept.pages << page;
    }
    if (!kept.pages.isEmpty()) out << kept;
  }
  return out;
}

std::optional<QString> HelpNavigator::internalSlug(const QString& address) const {
  const QString path = QUrl(address).path(QUrl::FullyDecoded);
  const qsizetype at = path.indexOf(QLatin1String("/docs/"));
  if (at < 0) return std::nullopt;
  // Skips the 6 characters of "/docs/".
  QString rest = path.mid(at + 6);
  // QUrl has already split off a plain fragment; a "#" still here came from an encoded %23 that
  // the full decoding turned back.
  const QStringList beforeFragment = rest.split(u'#', Qt::SkipEmptyParts);
  if (!beforeFragment.isEmpty()) rest = beforeFragment.first();
  // Empty parts are dropped, so "/docs/guide/start/" gives "start" in spite of the trailing slash.
  const QStringList components = rest.split(u'/', Qt::SkipEmptyParts);
  if (components.isEmpty()) return std::nullopt;
  if (!m_library.page(components.last())) return std::nullopt;
  return components.last();
}

HelpNavigator::LinkAction HelpNavigator::openLink(const QString& address) {
  if (address.startsWith(u'#')) return LinkAction::Ignored;
  if (auto slug = internalSlug(address)) {
    select(*slug);
    return LinkAction::Internal;
  }
  return LinkAction::External;
}

}  // namespace vfsapp
