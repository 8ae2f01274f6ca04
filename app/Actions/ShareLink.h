// The share-link sheet's state: a public link to one file with a chosen lifetime. A link is made
// only when asked (make), with the lifetime chosen at that moment; it replaces the one shown and
// goes onto the system clipboard. A request isn't tied to the sheet: closing it doesn't cancel
// the request, and a link that arrives afterwards still reaches the clipboard. Main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "Records/ConnectionItem.h"
#include "Records/Listing.h"

namespace vfsapp {

class Engine;

class ShareLink : public QObject {
  Q_OBJECT

 public:
  struct Choice {
    QString label;
    qint64 seconds;
  };
  // The lifetimes offered, in this order: 15 minutes, 1 hour, 1 day, 7 days.
  static const QList<Choice>& choices();
  static constexpr qint64 kDefaultExpiry = 3600;

  ShareLink(Engine& engine, ConnectionItem connection, Entry entry, QObject* parent = nullptr);

  const ConnectionItem& connection() const { return m_connection; }
  const Entry& entry() const { return m_entry; }
  // "Share “<name>”".
  QString title() const;
  qint64 expiry() const { return m_expiry; }
  void setExpiry(qint64 seconds);
  const std::optional<QString>& url() const { return m_url; }
  const std::optional<QString>& error() const { return m_error; }
  bool working() const { return m_working; }
  // "Create Link" before the first link, then "Create New Link".
  QString createTitle() const;

  // Asks the engine for a new link; nothing while a request is under way.
  void make();
  // Puts the link shown onto the system clipboard.
  void copy() const;

 Q_SIGNALS:
  void changed();

 private:
  Engine& m_engine;
  ConnectionItem m_connection;
  Entry m_entry;
  qint64 m_expiry = kDefaultExpiry;
  std::optional<QString> m_url;
  std::optional<QString> m_error;
  bool m_working = false;
};

}  // namespace vfsapp
