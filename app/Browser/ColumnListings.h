// The listings of the columns mode's parent columns: every column but the last (which shows the
// browser's own listing) is listed with its own "list" request and kept here, so a folder visited
// while the columns are shown needs no second request. A new refresh key empties the cache and
// lists the parents again; a folder the browser just left keeps the listing it showed. A failed,
// cancelled or null answer leaves its column loading until it is asked for again.
//
// A parent column's rows (hidden names and the filter dropped, in the browser's sort) are made on
// a worker thread, with the row changes from the rows the column shows, as the browser's own
// list is (BrowserArrangement); a newer arrangement of the same folder drops an older one's
// result.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "Async/Latest.h"
#include "Browser/BrowserTypes.h"
#include "Client/CallHandle.h"
#include "Models/ListModel.h"
#include "Records/Listing.h"

namespace vfsapp {

class Engine;

// How a parent column orders its rows: the browser's hidden files, filter and sort.
struct ColumnOrder {
  bool showHidden = false;
  QString filter;
  SortKey key = SortKey::Name;
  bool ascending = true;
  bool operator==(const ColumnOrder&) const = default;
};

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
  // A number of its own for each listing kept of `folder` (0: none): a column whose rows were
  // made of an older one arranges them again.
  quint64 version(const QString& folder) const { return m_versions.value(folder); }

  // A parent column's rows: the rows in display order and the changes that turn `base` into them.
  struct Arranged {
    QList<Entry> rows;
    QList<Entry> base;
    ListModel<Entry>::RowDiff diff;
  };
  // Makes the rows of `folder`'s listing in `order` on a worker thread, with the changes from
  // `base` (the rows the column shows). `done` runs on the main thread with them, unless a newer
  // arrangement of the same folder (or dropArrangement()) was asked for meanwhile or `context`
  // is gone. Nothing happens when the folder has no listing.
  void arrange(const QString& folder, const ColumnOrder& order, QList<Entry> base, QObject* context,
               std::function<void(Arranged)> done);
  // Drops the result of `folder`'s arrangement under way.
  void dropArrangement(const QString& folder);
  // Arrangements whose worker has handed back its rows, applied or dropped (tests).
  int arrangementsFinished() const { return m_finished; }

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
  QHash<QString, quint64> m_versions;
  quint64 m_nextVersion = 0;
  QHash<QString, Latest> m_arranging;  // the newest arrangement of each folder
  int m_finished = 0;
};

}  // namespace vfsapp
