// The state of one connection's file browser: the folder shown, its history, its listing and the
// load that fills it, the selection, the view settings (stored preferences overridden by the
// folder's own .DS_Store settings), the modal pieces that are open, the free space and the
// measured folder size. One object owns all of it; every widget of the browser reads it and
// calls its operations, so every rule here runs headless in the tests. The modal requests live
// in sheets() (BrowserSheets).
//
// The arranged entries (hidden names, filter and sort applied) live in files(), a ListModel
// whose rows are updated, never reset; selectionModel() selects rows of it. The selection itself
// is a set of paths (selection()): entries that are hidden or filtered out stay selected. Both
// directions are kept in step: a change of selectionModel() by a view adds and removes the
// paths of the rows it names; setSelection() selects the matching rows.
//
// Main thread only. Loads follow app/ASYNC.md: a newer load cancels the older one (its reply is
// dropped and "request.cancel" goes to the engine); this object is the context of its calls.
#pragma once

#include <QItemSelectionModel>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

#include "Browser/BrowserSheets.h"
#include "Browser/BrowserTypes.h"
#include "Browser/NameOrder.h"
#include "Client/CallHandle.h"
#include "Models/ListModel.h"
#include "Records/ConnectionItem.h"
#include "Records/Listing.h"
#include "Records/Location.h"

namespace vfsapp {

class AppState;

// One crumb of the path bar: its title and the path navigate() goes to when it is clicked.
struct Crumb {
  QString title;
  QString path;
  bool operator==(const Crumb&) const = default;
};

class BrowserState : public QObject {
  Q_OBJECT

 public:
  // The columns of files(), in order.
  enum Column { NameColumn = 0, SizeColumn, ModifiedColumn, KindColumn, ColumnCount };
  // Extra roles of files() beside Qt's own and RecordModel::IdentityRole (the entry's path).
  enum Role { EntryRole = Qt::UserRole + 100, IsDirRole, IsBucketRole, IsHiddenRole, SymbolRole };

  // Reads the four stored preferences; loads nothing until start() (or navigate()).
  BrowserState(AppState& state, ConnectionItem connection, QObject* parent = nullptr);
  ~BrowserState() override;

  AppState& app() const { return m_app; }
  const ConnectionItem& connection() const { return m_connection; }
  const QString& connectionId() const { return m_connection.id; }
  bool isLocal() const { return m_connection.id == QLatin1String("local"); }

  // ---- stored fields ----
  const QString& path() const { return m_path; }
  const QStringList& back() const { return m_back; }
  const QStringList& forward() const { return m_forward; }
  const std::optional<Listing>& listing() const { return m_listing; }
  bool loading() const { return m_loading; }
  const std::optional<QString>& error() const { return m_error; }
  const QSet<QString>& selection() const { return m_selection; }
  QString viewModeRaw() const;  // preference "browser.viewMode"
  QString sortKeyRaw() const;   // preference "browser.sortKey"
  bool sortAscending() const;   // preference "browser.sortAscending"
  bool showHidden() const;      // preference "browser.showHidden"
  const std::optional<FinderView>& finderView() const { return m_finderView; }
  const QString& columnRoot() const { return m_columnRoot; }
  const QString& filter() const { return m_filter; }
  bool showInspector() const { return m_showInspector; }
  bool dropTargeted() const { return m_dropTargeted; }
  // The modal requests (prompts, confirmations and other areas' sheets) that are open.
  BrowserSheets& sheets() const { return *m_sheets; }
  const std::optional<QUrl>& quickLookUrl() const { return m_quickLookUrl; }
  const QList<QUrl>& quickLookItems() const { return m_quickLookItems; }
  bool fetchingPreview() const { return m_fetchingPreview; }
  const std::optional<qint64>& available() const { return m_available; }
  const std::optional<FolderSize>& folderSize() const { return m_folderSize; }
  bool sizing() const { return m_sizing; }

  // ---- the file list ----
  // The arranged entries (entries()) as rows; shared by every presentation and the inspector.
  ListModel<Entry>& files() const { return *m_files; }
  QItemSelectionModel& selectionModel() const { return *m_selectionModel; }

  // ---- derived values ----
  // The listing's entries with hidden names dropped (unless shown), the filter applied and the
  // effective sort; the rows of files().
  const QList<Entry>& entries() const { return m_files->records(); }
  // The listed entries whose path is selected, in the listing's order.
  QList<Entry> selectedEntries() const;
  bool atBucketRoot() const;
  // The root of a remote connection whose keys can't list its buckets: the bucket picker shows.
  bool bucketsDenied() const;
  QString startPath() const;
  qint64 refreshKey() const;
  ViewMode viewMode() const;
  SortKey sortKey() const;
  bool ascending() const;
  // Folders of this computer, SFTP and SMB may hold .DS_Store files.
  bool macStorage() const;
  // The window subtitle: "3 items, 2 hidden"; empty without a listing.
  QString subtitle() const;
  // The status line under the list.
  QString statusText() const;
  // The texts of subtitle() and statusText() for given values.
  static QString subtitleFor(const QList<Entry>& listed, bool showHidden);
  static QString statusLine(qsizetype shown, const std::optional<qint64>& available,
                            const std::optional<FolderSize>& size);
  // The delete confirmation's title and message.
  static QString deleteTitle(const QList<Entry>& entries);
  static QString deleteMessage(const QList<Entry>& entries);
  QList<Crumb> crumbs() const;
  std::optional<QString> parentOf(const QString& path) const;
  std::optional<QString> currentBucket() const;
  // The empty-folder panel's title ("Empty folder", "No buckets"); none when it doesn't show.
  std::optional<QString> emptyTitle() const;
  // The folder drop text of a drop on `intoPath`, and what it would do: see handleDrop.
  // The paths of `texts`' first move payload that may move into `intoPath`; none when the drop
  // is refused.
  std::optional<QStringList> movablePaths(const QStringList& texts, const QString& intoPath) const;

  // ---- navigation and loading ----
  // Comes on screen: honours a browser request for this connection, else enters startPath().
  void start();
  void navigate(const QString& to, bool record, bool fromColumns = false);
  void reload();
  void goBack();
  void goForward();
  void goUp();
  // Opens an entry: a folder is entered (recorded), a file is opened through AppState.
  void open(const Entry& entry);

  // ---- view settings ----
  void setViewMode(ViewMode mode);
  void setSortKey(SortKey key);  // also clears the folder's own direction
  void setAscending(bool ascending);
  void setShowHidden(bool show);
  void setFilter(const QString& filter);
  // A header click of the list table: stores key and direction, clears the folder's sort.
  void setTableSort(SortKey key, bool ascending);

  // ---- fields the views set ----
  void setSelection(const QSet<QString>& paths);
  void setError(std::optional<QString> error);
  void setShowInspector(bool show);
  void setDropTargeted(bool targeted);
  void setQuickLook(std::optional<QUrl> url, QList<QUrl> items);
  void setFetchingPreview(bool fetching);

  // ---- file operations (each reloads the folder when it is done) ----
  // "mkdir" of the trimmed name in the folder shown (a bucket at a bucket-based root).
  void mkdir(const QString& name, std::function<void()> done = {});
  // "rename" inside the entry's folder; nothing for an empty or unchanged name.
  void rename(const Entry& entry, const QString& newName, std::function<void()> done = {});
  // "delete" of the entries' paths.
  void remove(const QList<Entry>& entries, std::function<void()> done = {});
  // Dropped texts on a folder: a move payload of this connection moves at once on this computer,
  // elsewhere it waits in pendingMove(). False when the drop is refused.
  bool handleDrop(const QStringList& texts, const QString& intoPath);
  // "transfers.copy" of kind "move"; a failure goes to AppState's shared error.
  void move(const QStringList& paths, const QString& destination, std::function<void()> done = {});
  // Local files dropped or pasted: uploaded into the folder shown now.
  void upload(const QList<QUrl>& files);
  // Measures the folder shown with "size".
  void measureFolder();
  void cancelMeasure();

 Q_SIGNALS:
  void pathChanged();
  void historyChanged();
  void listingChanged();
  void loadingChanged();
  void errorChanged();
  void selectionChanged();
  // Mode, sort, direction, hidden files, filter or the folder's own view settings.
  void viewChanged();
  void inspectorChanged();
  void dropTargetedChanged();
  void quickLookChanged();
  void availableChanged();
  void folderSizeChanged();
  // A listing was applied (after listingChanged and loadingChanged).
  void loaded();

 public:
  // Listings of at least this many entries get their sort keys and rows off the main thread.
  static constexpr qsizetype kBackgroundArrange = 5000;

 private:
  friend class BrowserStateTest;
  void applyListing(Listing listing, const QString& listedPath);
  // The listing with its keys (and its rows, when `rows` was arranged with the settings in force
  // now) becomes the one shown.
  void finishListing(Listing listing, EntrySortKeys keys, const QString& listedPath,
                     std::optional<QList<Entry>> rows);
  void rearrange();
  // The rows shown of `listed`: hidden names and the filter dropped, in display order.
  static QList<Entry> arranged(const QList<Entry>& listed, const EntrySortKeys& keys,
                               bool showHidden, const QString& filter, SortKey key, bool ascending);
  void syncSelectionModel();
  void takeSelectionFrom(const QItemSelection& selected, const QItemSelection& deselected);
  void loadAvailable(const Features& features);
  void loadFinderView(const Listing& listing);
  void setFinderView(std::optional<FinderView> view);
  void takeRequest();
  void setLoading(bool loading);

  AppState& m_app;
  const ConnectionItem m_connection;
  QString m_path;
  QStringList m_back;
  QStringList m_forward;
  std::optional<Listing> m_listing;
  bool m_loading = false;
  std::optional<QString> m_error;
  QSet<QString> m_selection;
  std::optional<FinderView> m_finderView;
  QString m_columnRoot;
  QString m_filter;
  bool m_showInspector = false;
  CallHandle m_loadTask;
  bool m_dropTargeted = false;
  std::optional<QUrl> m_quickLookUrl;
  QList<QUrl> m_quickLookItems;
  bool m_fetchingPreview = false;
  std::optional<qint64> m_available;
  std::optional<FolderSize> m_folderSize;
  CallHandle m_sizeTask;
  bool m_sizing = false;

  BrowserSheets* m_sheets;
  EntrySortKeys m_keys;  // of m_listing's entries, made once per listing
  ListModel<Entry>* m_files;
  QItemSelectionModel* m_selectionModel;
  bool m_applyingRows = false;  // rows or selection are being set by this object
  qint64 m_lastRefreshKey = 0;
  quint64 m_loadGeneration = 0;  // the newest load; an older answer is dropped
  bool m_started = false;        // start() or navigate() ran: requests and counters apply
};

}  // namespace vfsapp
