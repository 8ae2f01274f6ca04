// The interface state that windows share: the sidebar's selection, the request for a connection's
// browser, the prefill of a new connection, the clipboard of remote items, the shared error, the
// change counters of listed folders and the downloads waiting to be opened. Main thread only;
// every member has its own change signal, sent only when the value really changed (prefill: on
// every assignment).
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

#include "Records/BrowserRequest.h"
#include "Records/Clipboard.h"
#include "Records/ConnectionPrefill.h"
#include "Records/Location.h"
#include "Records/SidebarItem.h"

namespace vfsapp {

class SessionStore : public QObject {
  Q_OBJECT

 public:
  explicit SessionStore(QObject* parent = nullptr) : QObject(parent) {}

  const std::optional<SidebarItem>& selection() const { return m_selection; }
  const std::optional<BrowserRequest>& browserRequest() const { return m_browserRequest; }
  const std::optional<ConnectionPrefill>& prefill() const { return m_prefill; }
  const std::optional<Clipboard>& clipboard() const { return m_clipboard; }
  const std::optional<QString>& error() const { return m_error; }
  // Change counters: a browser lists its folder again when its location's counter (or that of
  // its connection's root) moves. Keys have no leading or trailing "/".
  const QHash<Location, qint64>& changed() const { return m_changed; }
  qint64 changeCount(const Location& at) const { return m_changed.value(at, 0); }
  // Downloads waiting to be opened: transfer id → the local file it will have written.
  const QHash<QString, QUrl>& opening() const { return m_opening; }

  void setSelection(std::optional<SidebarItem> selection);
  void setBrowserRequest(std::optional<BrowserRequest> request);
  void setPrefill(std::optional<ConnectionPrefill> prefill);
  void setClipboard(std::optional<Clipboard> clipboard);
  void setError(std::optional<QString> error);
  // Moves the counter of each location by one; one changedChanged for all of them.
  void countChanges(const QList<Location>& at);
  // When the connection `from` is selected, selects `to` instead.
  void moveSelection(const QString& from, const QString& to);
  void addOpening(const QString& transferId, const QUrl& file);
  // The file the transfer will have written, taken out of opening(); empty when none waits.
  QUrl takeOpening(const QString& transferId) { return m_opening.take(transferId); }

 Q_SIGNALS:
  void selectionChanged();
  void browserRequestChanged();
  void prefillChanged();
  void clipboardChanged();
  void errorChanged();
  void changedChanged();

 private:
  std::optional<SidebarItem> m_selection = SidebarItem::connection(QStringLiteral("local"));
  std::optional<BrowserRequest> m_browserRequest;
  std::optional<ConnectionPrefill> m_prefill;
  std::optional<Clipboard> m_clipboard;
  std::optional<QString> m_error;
  QHash<Location, qint64> m_changed;
  QHash<QString, QUrl> m_opening;
};

}  // namespace vfsapp
