// The listings of the columns mode's parent columns: every column but the last (which shows the
// browser's own listing) is listed with its own "list" request and kept here, so a folder visited
// while the columns are shown needs no second request. A new refresh key empties the cache and
// lists the parents again; a folder the browser just left keeps the listing it showed. A failed,
// cancelled or null answer leaves its column loading until it is asked for again.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "Client/CallHandle.h"
#include "Records/Listing.h"

namespace vfsapp {

class Engine;

class ColumnListings : public QObject {
  Q_OBJECT

 public:
  ColumnListings(Engine& engine, QString connection, QObject* parent = nullptr);

  // The parent columns now shown, with the browser's refresh key: lists each uncached folder that
  // isn't being listed, and cancels the requests of folders no longer shown.
  void show(const QStringList& parents, qint64 refreshKey);
  // The browser left `folder`, whose listing it showed: kept for its parent column.
  void keep(const QString& folder, const Listing& listing);
  const Listing* listing(const QString& folder) const;
  // A parent column without its listing.
  bool loading(const QString& folder) const { return !m_listings.contains(folder); }
  // "list" requests sent so far (tests).
  int requestsSent() const { return m_sent; }

 Q_SIGNALS:
  // A parent column's listing arrived.
  void listed(const QString& folder);

 private:
  Engine& m_engine;
  const QString m_connection;
  QHash<QString, Listing> m_listings;
  QHash<QString, CallHandle> m_inFlight;
  QSet<QString> m_failed;  // answered without a listing; asked again once shown anew
  std::optional<qint64> m_refreshKey;
  int m_sent = 0;
};

}  // namespace vfsapp
