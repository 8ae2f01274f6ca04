/*
 * Setters store the new value before they signal, so slots read the new state. Most compare first,
 * which ends a chain of slots that set the same value again.
 */
#include "Stores/SessionStore.h"

namespace vfsapp {

void SessionStore::setSelection(std::optional<SidebarItem> selection) {
  if (selection == m_selection) return;
  m_selection = std::move(selection);
  Q_EMIT selectionChanged();
}

void SessionStore::setBrowserRequest(std::optional<BrowserRequest> request) {
  if (request == m_browserRequest) return;
  m_browserRequest = std::move(request);
  Q_EMIT browserRequestChanged();
}

void SessionStore::setPrefill(std::optional<ConnectionPrefill> prefill) {
  m_prefill = std::move(prefill);
  Q_EMIT prefillChanged();
}

void SessionStore::setClipboard(std::optional<Clipboard> clipboard) {
  if (clipboard == m_clipboard) return;
  m_clipboard = std::move(clipboard);
  Q_EMIT clipboardChanged();
}

void SessionStore::setError(std::optional<QString> error) {
  if (error == m_error) return;
  m_error = std::move(error);
  Q_EMIT errorChanged();
}

void SessionStore::countChanges(const QList<Location>& at) {
  // A location without a counter starts at 0, so its first change gives 1; one listed twice moves
  // by two.
  for (const Location& location : at) m_changed[location] += 1;
  Q_EMIT changedChanged();
}

void SessionStore::moveSelection(const QString& from, const QString& to) {
  // Other kinds of selection, or none, stay as they are.
  if (m_selection && m_selection->isConnection(from)) setSelection(SidebarItem::connection(to));
}

void SessionStore::addOpening(const QString& transferId, const QUrl& file) {
  // A second file for the same transfer replaces the first; no signal tells of it.
  m_opening.insert(transferId, file);
}

}  // namespace vfsapp
