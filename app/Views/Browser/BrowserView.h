// The file browser of one connection: path bar, error banner, content (the list table, or the
// bucket picker while the keys can't list buckets), status line, toolbar and sheets. It only
// draws and forwards: every rule lives in BrowserState (app/Browser), which state() exposes.
//
// The areas the application hands in (BrowserAreas, Browser/Area.h) attach their controllers to
// the view at the end of its construction; the toolbar shows each area's commands where the area
// applies, and an area request (BrowserSheets::areaRequest: a toolbar button, an item menu, the
// sidebar) is handed to its area's run(), or dropped when no area of the list has it. The item
// actions connect to these signals, which fire only while they are attached:
//   - contextMenuRequested(entries, globalPos): a right click on rows (the selected entries,
//     in the listing's order) or on the background (no entries);
//   - filesDropped(urls, folder): local files dropped on the browser or on a folder row;
//   - infoRequested(), shareRequested(entry), uploadRequested(), downloadRequested(entries):
//     the toolbar's Info, item "Share Link", Upload and Download;
//   - previewRequested(entries): the space key over the selection.
// Item actions set fields of state() (renaming, confirmDelete, linkFor, …) and the browser
// presents the matching sheet. contentView() is the presentation in use.
#pragma once

#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>

#include "Browser/BrowserServices.h"
#include "Browser/BrowserTypes.h"
#include "Records/ConnectionItem.h"
#include "Records/Listing.h"
#include "Views/Browser/BrowserAreas.h"

class QAbstractItemView;
class QLabel;
class QStackedWidget;
class QToolBar;
class QLineEdit;

namespace vfsapp {

class BrowserState;
class BrowserToolbar;
class BucketPickerView;
class ErrorBanner;
class FileTableView;
class PathBar;
class EmptyFolderPanel;

class BrowserView : public QWidget {
  Q_OBJECT

 public:
  // Attaches every area of `areas`; their controllers are children of the view.
  BrowserView(const BrowserServices& services, const ConnectionItem& connection,
              const BrowserAreas& areas, QWidget* parent = nullptr);
  ~BrowserView() override;

  BrowserState& state() const { return *m_state; }
  // The presentation shown: the list table (FileTableView), the icon grid (IconGridView), the
  // gallery (GalleryView) or the columns (ColumnsView), by the view mode in force.
  QWidget* contentView() const;
  QToolBar* toolbar() const;
  // The window title: the connection's name.
  QString title() const;
  // The window subtitle ("3 items, 2 hidden"); the main window shows it beside the title.
  QString subtitle() const;

  // Places the inspector column (the item actions' info panel) at the trailing edge beside the
  // content; the panel shows and hides itself.
  void setInspector(QWidget* panel);

  // The areas attached.
  const BrowserAreas& areas() const { return m_areas; }

 Q_SIGNALS:
  void contextMenuRequested(const QList<Entry>& entries, const QPoint& globalPos);
  void filesDropped(const QList<QUrl>& urls, const QString& folder);
  void infoRequested();
  void shareRequested(const Entry& entry);
  void uploadRequested();
  void downloadRequested(const QList<Entry>& entries);
  void previewRequested(const QList<Entry>& entries);
  // The title or subtitle changed.
  void titleChanged();

 protected:
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateContent();
  // Shows the bucket picker or the presentation of the view mode.
  void showContent();
  // Removes the icon grid, gallery or columns presentation.
  void dropMode();
  // The icon grid, the gallery or the columns, wired to the browser's signals.
  QWidget* makeMode(ViewMode mode);
  void updateBanner();
  void updateStatus();
  void updateSheets();
  // Local files dropped into `folder`: the item actions upload them (or the browser itself).
  void uploadDropped(const QList<QUrl>& files, const QString& folder);
  // Opens the sheet of one modal field unless it is open; closes it when the field is cleared.
  void presentSheet(const QString& key, bool wanted, const std::function<QWidget*()>& make);

  const BrowserAreas m_areas;
  BrowserState* m_state;
  PathBar* m_pathBar = nullptr;
  ErrorBanner* m_banner = nullptr;
  QStackedWidget* m_content = nullptr;
  FileTableView* m_table = nullptr;
  BucketPickerView* m_picker = nullptr;
  EmptyFolderPanel* m_empty = nullptr;
  QWidget* m_mode = nullptr;  // the icon grid, gallery or columns while one shows
  int m_modeShown = -1;       // its ViewMode
  QLabel* m_status = nullptr;
  BrowserToolbar* m_toolbar = nullptr;
  QWidget* m_dropHighlight = nullptr;
  bool m_started = false;
  bool m_built = false;                        // the constructor has finished
  QHash<QString, QPointer<QWidget>> m_sheets;  // the open sheet of each modal field
};

}  // namespace vfsapp
