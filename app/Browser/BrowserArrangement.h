// How one browser arranges the entries of its folder: the view settings (the four stored
// preferences, overridden by the folder's own settings), the filter, the rows shown (files())
// and the selection.
//
// The arranged entries (hidden names, filter and sort applied) live in files(), a ListModel
// whose rows are updated, never reset; selectionModel() selects rows of it. The selection itself
// is a set of paths (selection()): entries that are hidden or filtered out stay selected. Both
// directions are kept in step: a change of selectionModel() by a view adds and removes the
// paths of the rows it names; setSelection() selects the matching rows.
//
// Every arrangement is made on a worker thread, whatever the size: the sort keys of a new
// listing (a collation key per name, once per listing), the rows in display order and the row
// changes from the rows shown; files() then takes the changes as one batch. A newer listing or
// a newer arrangement (a sort, the filter, hidden files, the folder's own settings) drops the
// result of an older one that is still being made, and arranging() is on meanwhile. Only
// emptying the rows happens at once. A large folder's first listing into empty rows shows its
// first rows (a partial sort, made on the worker too) before the rest come as one insert after
// them; the listing counts as shown (rowsArranged, the continuation) once all rows are in.
//
// Main thread only.
#pragma once

#include <QItemSelectionModel>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "Async/Latest.h"
#include "Browser/BrowserTypes.h"
#include "Browser/NameOrder.h"
#include "Browser/FileListModel.h"
#include "Models/ListModel.h"
#include "Records/Listing.h"

namespace vfsapp {

class BrowserArrangement : public QObject {
  Q_OBJECT

 public:
  // The columns of files(), in order.
  enum Column { NameColumn = 0, SizeColumn, ModifiedColumn, KindColumn, ColumnCount };
  // Extra roles of files() beside Qt's own and RecordModel::IdentityRole (the entry's path).
  enum Role { EntryRole = Qt::UserRole + 100, IsDirRole, IsBucketRole, IsHiddenRole, SymbolRole };

  explicit BrowserArrangement(QObject* parent = nullptr);
  ~BrowserArrangement() override;

  // ---- stored preferences, shared by every browser ----
  QString viewModeRaw() const;  // preference "browser.viewMode"
  QString sortKeyRaw() const;   // preference "browser.sortKey"
  bool sortAscending() const;   // preference "browser.sortAscending"
  bool showHidden() const;      // preference "browser.showHidden"

  // ---- the settings in force ----
  // The folder's own view settings (its .DS_Store file), where it has them.
  const std::optional<FinderView>& folderView() const { return m_folderView; }
  ViewMode viewMode() const;
  SortKey sortKey() const;
  bool ascending() const;
  const QString& filter() const { return m_filter; }

  // ---- rows and selection ----
  FileListModel& files() const { return *m_files; }
  QItemSelectionModel& selectionModel() const { return *m_selectionModel; }
  // The rows shown: the listed entries with hidden names dropped (unless shown), the filter
  // applied and the effective sort.
  const QList<Entry>& entries() const { return m_files->records(); }
  // The entries of the listing shown, as listed.
  const QList<Entry>& listed() const { return m_listed; }
  const QSet<QString>& selection() const { return m_selection; }
  // The listed entries whose path is selected, in the listing's order.
  QList<Entry> selectedEntries() const;
  // Rows are being made for a newer listing or newer settings.
  bool arranging() const { return m_arranging; }

  // ---- settings ----
  void setViewMode(ViewMode mode);
  void setSortKey(SortKey key);  // also clears the folder's own direction
  void setAscending(bool ascending);
  void setShowHidden(bool show);
  void setFilter(const QString& filter);
  // A header click of the list table: stores key and direction, clears the folder's sort.
  void setTableSort(SortKey key, bool ascending);
  void setFolderView(std::optional<FinderView> view);
  void setSelection(const QSet<QString>& paths);

  // ---- what the folder hands over ----
  // The entries of a new listing. `shown` runs once their rows are in files() (the selection
  // narrowed to what is listed); a newer listing, or leaving the folder, drops it unrun.
  void setListed(QList<Entry> listed, std::function<void()> shown = {});
  // Another folder is entered: the folder's own settings and the selection go, and the rows too
  // when `emptied` (the listing is kept while the same folder lists again).
  void enterFolder(bool emptied);

  // The rows shown of `listed`: hidden names and the filter dropped, in display order.
  static QList<Entry> arranged(const QList<Entry>& listed, const EntrySortKeys& keys,
                               bool showHidden, const QString& filter, SortKey key, bool ascending);
  // The first `count` rows of arranged() without its sort keys (a partial sort comparing the
  // entries themselves): what a large folder shows first.
  static QList<Entry> firstRows(const QList<Entry>& listed, bool showHidden, const QString& filter,
                                SortKey key, bool ascending, qsizetype count);

 Q_SIGNALS:
  void selectionChanged();
  // Mode, sort, direction, hidden files, filter or the folder's own view settings.
  void viewChanged();
  // New rows are in files().
  void rowsArranged();

 private:
  struct Settings {
    bool showHidden = false;
    QString filter;
    SortKey key = SortKey::Name;
    bool ascending = true;
    bool operator==(const Settings&) const = default;
  };
  struct Result;
  Settings settings() const;
  // arranged() as the listing's indices, and the rows they name.
  static QList<qsizetype> arrangedIndices(const QList<Entry>& listed, const EntrySortKeys& keys,
                                          bool showHidden, const QString& filter, SortKey key,
                                          bool ascending);
  static QList<Entry> rowsOf(const QList<Entry>& listed, const QList<qsizetype>& indices);
  // Where each new row (listing indices `indices`) was among the rows shown (`baseIndices`),
  // -1 for a row not shown before, both of one listing of `listedCount` entries; nothing when
  // the indices don't fit that listing.
  static std::optional<QList<qsizetype>> resortRows(const QList<qsizetype>& baseIndices,
                                                    const QList<qsizetype>& indices,
                                                    qsizetype listedCount);
  // Makes the rows again: of the listing waiting to be shown, else of the one shown.
  void rearrange();
  void applyResult(Result result);
  // The first rows of a large folder's first listing, made before the whole sort.
  void showFirstRows(Latest::Ticket generation, const QList<Entry>& rows);
  void syncSelectionModel();
  void takeSelectionFrom(const QItemSelection& selected, const QItemSelection& deselected);

  std::optional<FinderView> m_folderView;
  QString m_filter;
  QSet<QString> m_selection;
  QList<Entry> m_listed;
  EntrySortKeys m_keys;  // of m_listed, made once per listing
  // The index in m_listed of each row of files(), when the rows were made with the keys (empty
  // while the first rows of a large folder show).
  QList<qsizetype> m_shownIndices;
  // A listing whose rows are being made, and what runs when they are shown.
  std::optional<QList<Entry>> m_pendingListed;
  std::function<void()> m_pendingShown;
  FileListModel* m_files;
  QItemSelectionModel* m_selectionModel;
  bool m_applyingRows = false;  // rows or selection are being set by this object
  bool m_arranging = false;
  Latest m_generation;  // the newest arrangement; an older result is dropped
};

}  // namespace vfsapp
