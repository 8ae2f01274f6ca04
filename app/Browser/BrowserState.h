// The state of one connection's file browser, in three parts by concern:
// - folder() (BrowserFolder): the folder shown, its history, the load that lists it, its free
//   space and measured size, and its own view settings read from its .DS_Store file;
// - arrangement() (BrowserArrangement): the view settings, the filter, the rows shown (files())
//   and the selection;
// - sheets() (BrowserSheets): the modal requests that are open.
// This object holds them together with what needs more than one of them: the file operations
// (new folder, rename, delete, drops, moves, uploads), opening an entry, the texts derived from
// the folder and its rows, and the inspector, drop target and preview fields of the window. The
// few values most views read are forwarded here. Every widget of the browser reads it and calls
// its operations, so every rule here runs headless in the tests.
//
// Main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

#include "Browser/BrowserArrangement.h"
#include "Browser/BrowserFolder.h"
#include "Browser/BrowserServices.h"
#include "Browser/BrowserSheets.h"
#include "Browser/BrowserTypes.h"
#include "Records/ConnectionItem.h"
#include "Records/Listing.h"

namespace vfsapp {

class BrowserState : public QObject {
  Q_OBJECT

 public:
  // The columns and roles of files() (see BrowserArrangement).
  using Column = BrowserArrangement::Column;
  using Role = BrowserArrangement::Role;
  using enum BrowserArrangement::Column;
  using enum BrowserArrangement::Role;

  // Reads the four stored preferences; loads nothing until start() (or navigate()).
  BrowserState(const BrowserServices& services, ConnectionItem connection,
               QObject* parent = nullptr);
  ~BrowserState() override;

  // What this browser uses of the application.
  const BrowserServices& services() const { return m_services; }
  const ConnectionItem& connection() const { return m_folder->connection(); }
  const QString& connectionId() const { return m_folder->connectionId(); }
  bool isLocal() const { return m_folder->isLocal(); }

  // ---- the parts ----
  BrowserFolder& folder() const { return *m_folder; }
  BrowserArrangement& arrangement() const { return *m_arrangement; }
  // The modal requests (prompts, confirmations and other areas' sheets) that are open.
  BrowserSheets& sheets() const { return *m_sheets; }

  // ---- forwarded from folder() ----
  const QString& path() const { return m_folder->path(); }
  const std::optional<Listing>& listing() const { return m_folder->listing(); }
  bool loading() const { return m_folder->loading(); }
  const std::optional<QString>& error() const { return m_folder->error(); }
  const QString& columnRoot() const { return m_folder->columnRoot(); }
  qint64 refreshKey() const { return m_folder->refreshKey(); }
  bool atBucketRoot() const { return m_folder->atBucketRoot(); }
  void start() { m_folder->start(); }
  void navigate(const QString& to, bool record, bool fromColumns = false) {
    m_folder->navigate(to, record, fromColumns);
  }
  void reload() { m_folder->reload(); }
  void goBack() { m_folder->goBack(); }
  void setError(std::optional<QString> error) { m_folder->setError(std::move(error)); }

  // ---- forwarded from arrangement() ----
  // The arranged entries as rows; shared by every presentation and the inspector.
  FileListModel& files() const { return m_arrangement->files(); }
  QItemSelectionModel& selectionModel() const { return m_arrangement->selectionModel(); }
  const QList<Entry>& entries() const { return m_arrangement->entries(); }
  const QSet<QString>& selection() const { return m_arrangement->selection(); }
  QList<Entry> selectedEntries() const { return m_arrangement->selectedEntries(); }
  ViewMode viewMode() const { return m_arrangement->viewMode(); }
  void setSelection(const QSet<QString>& paths) { m_arrangement->setSelection(paths); }
  void setTableSort(SortKey key, bool ascending) { m_arrangement->setTableSort(key, ascending); }

  // ---- the window's fields ----
  bool showInspector() const { return m_showInspector; }
  bool dropTargeted() const { return m_dropTargeted; }
  const std::optional<QUrl>& quickLookUrl() const { return m_quickLookUrl; }
  const QList<QUrl>& quickLookItems() const { return m_quickLookItems; }
  bool fetchingPreview() const { return m_fetchingPreview; }
  void setShowInspector(bool show);
  void setDropTargeted(bool targeted);
  void setQuickLook(std::optional<QUrl> url, QList<QUrl> items);
  void setFetchingPreview(bool fetching);

  // ---- derived values ----
  // The bucket the toolbar's bucket settings are for: the one shown, else the one selected.
  std::optional<QString> currentBucket() const;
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
  // The empty-folder panel's title ("Empty folder", "No buckets"); none when it doesn't show.
  std::optional<QString> emptyTitle() const;
  // The paths of `texts`' first move payload that may move into `intoPath`; none when the drop
  // is refused.
  std::optional<QStringList> movablePaths(const QStringList& texts, const QString& intoPath) const;

  // ---- operations ----
  // Opens an entry: a folder is entered (recorded), a file is opened through the browser's
  // transfers.
  void open(const Entry& entry);
  // "mkdir" of the trimmed name in the folder shown (a bucket at a bucket-based root).
  void mkdir(const QString& name, std::function<void()> done = {});
  // "rename" inside the entry's folder; nothing for an empty or unchanged name.
  void rename(const Entry& entry, const QString& newName, std::function<void()> done = {});
  // "delete" of the entries' paths.
  void remove(const QList<Entry>& entries, std::function<void()> done = {});
  // Dropped texts on a folder: a move payload of this connection moves at once on this computer,
  // elsewhere it waits in sheets().pendingMove(). False when the drop is refused.
  bool handleDrop(const QStringList& texts, const QString& intoPath);
  // "transfers.copy" of kind "move"; a failure goes to the session's shared error.
  void move(const QStringList& paths, const QString& destination, std::function<void()> done = {});
  // Local files dropped or pasted: uploaded into the folder shown now.
  void upload(const QList<QUrl>& files);

 Q_SIGNALS:
  // Forwarded from folder().
  void pathChanged();
  void listingChanged();
  void loadingChanged();
  void errorChanged();
  // A listing was shown (after listingChanged and loadingChanged).
  void loaded();
  // Forwarded from arrangement().
  void selectionChanged();
  // Mode, sort, direction, hidden files, filter or the folder's own view settings.
  void viewChanged();
  // This object's own fields.
  void inspectorChanged();
  void dropTargetedChanged();
  void quickLookChanged();

 private:
  friend class BrowserStateTest;

  const BrowserServices m_services;
  BrowserSheets* m_sheets;
  BrowserArrangement* m_arrangement;
  BrowserFolder* m_folder;
  bool m_showInspector = false;
  bool m_dropTargeted = false;
  std::optional<QUrl> m_quickLookUrl;
  QList<QUrl> m_quickLookItems;
  bool m_fetchingPreview = false;
};

}  // namespace vfsapp
