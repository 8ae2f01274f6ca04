// The folder one browser shows: its path and history, the load that lists it (and the free space
// and measured size beside it), and the folder's own view settings read from its .DS_Store file
// on a worker thread once the folder shows (a slow disk or a hostile file never holds the window
// or the listing up).
// The listing's entries are handed to the browser's BrowserArrangement, which makes the rows; the
// listing counts as shown (listingChanged, loading off, loaded) once the rows are in.
//
// Main thread only. Loads follow app/ASYNC.md: a newer load cancels the older one (its reply is
// dropped and "request.cancel" goes to the engine); this object is the context of its calls.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "Async/Latest.h"
#include "Records/BrowserRequest.h"
#include "Browser/BrowserTypes.h"
#include "Client/CallHandle.h"
#include "Records/ConnectionItem.h"
#include "Records/Listing.h"
#include "Records/Location.h"

namespace vfsapp {

class BrowserArrangement;
class Engine;
class SessionStore;

// One crumb of the path bar: its title and the path navigate() goes to when it is clicked.
struct Crumb {
  QString title;
  QString path;
  bool operator==(const Crumb&) const = default;
};

class BrowserFolder : public QObject {
  Q_OBJECT

 public:
  BrowserFolder(Engine& engine, SessionStore& session, ConnectionItem connection,
                BrowserArrangement& arrangement, QObject* parent = nullptr);
  ~BrowserFolder() override;

  const ConnectionItem& connection() const { return m_connection; }
  const QString& connectionId() const { return m_connection.id; }
  bool isLocal() const { return m_connection.id == QLatin1String("local"); }

  const QString& path() const { return m_path; }
  const QStringList& back() const { return m_back; }
  const QStringList& forward() const { return m_forward; }
  const std::optional<Listing>& listing() const { return m_listing; }
  bool loading() const { return m_loading; }
  const std::optional<QString>& error() const { return m_error; }
  // The first folder of the columns shown (the column view keeps it while going deeper).
  const QString& columnRoot() const { return m_columnRoot; }
  const std::optional<qint64>& available() const { return m_available; }
  const std::optional<FolderSize>& folderSize() const { return m_folderSize; }
  bool sizing() const { return m_sizing; }
  // The folder's own settings are being read.
  bool readingSettings() const { return m_readingSettings; }

  bool atBucketRoot() const;
  // The root of a remote connection whose keys can't list its buckets: the bucket picker shows.
  bool bucketsDenied() const;
  QString startPath() const;
  // The change counters of the folder shown and of the connection's root, added up.
  qint64 refreshKey() const;
  // Folders of this computer, SFTP and SMB may hold .DS_Store files.
  bool macStorage() const;
  QList<Crumb> crumbs() const;
  std::optional<QString> parentOf(const QString& path) const;

  // Comes on screen: honours a browser request for this connection, else enters startPath().
  void start();
  void navigate(const QString& to, bool record, bool fromColumns = false);
  void reload();
  void goBack();
  void goForward();
  void goUp();
  void setError(std::optional<QString> error);
  void setLoading(bool loading);
  // Measures the folder shown with "size".
  void measureFolder();
  void cancelMeasure();

 Q_SIGNALS:
  void pathChanged();
  void historyChanged();
  void listingChanged();
  void loadingChanged();
  void errorChanged();
  void availableChanged();
  void folderSizeChanged();
  // A listing was shown (after listingChanged and loadingChanged).
  void loaded();
  // A browser request for this connection asked a command of one of the browser's areas.
  void areaRequested(const AreaRequest& request);

 private:
  friend class BrowserStateTest;
  friend class BrowserFolderTest;
  void takeRequest();
  void applyListing(Listing listing, const QString& listedPath);
  void finishListing(Listing listing, const QString& listedPath);
  void loadAvailable(const Features& features);
  void loadFolderSettings(const Listing& listing);
  // Reads the folder's settings with `read` on a worker thread; they apply while no newer load
  // started.
  void readFolderSettings(std::function<std::optional<FinderView>()> read);

  Engine& m_engine;
  SessionStore& m_session;
  const ConnectionItem m_connection;
  BrowserArrangement& m_arrangement;
  QString m_path;
  QStringList m_back;
  QStringList m_forward;
  std::optional<Listing> m_listing;
  bool m_loading = false;
  std::optional<QString> m_error;
  QString m_columnRoot;
  CallHandle m_loadTask;
  std::optional<qint64> m_available;
  std::optional<FolderSize> m_folderSize;
  CallHandle m_sizeTask;
  bool m_sizing = false;
  bool m_readingSettings = false;
  qint64 m_lastRefreshKey = 0;
  Latest m_loadGeneration;  // the newest load; an older answer is dropped
  bool m_started = false;   // start() or navigate() ran: requests and counters apply
};

}  // namespace vfsapp
