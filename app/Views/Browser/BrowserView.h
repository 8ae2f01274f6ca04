// The file browser of one connection: path bar, error banner, content (the list table, or the
// bucket picker while the keys can't list buckets), status line, toolbar and sheets. It only
// draws and forwards: every rule lives in BrowserState (app/Browser), which state() exposes.
//
// Hooks for the item actions (menus, keys, clipboard, preview, info panel, share link, uploads
// and downloads). Connect to these signals; while nothing is connected to one, the browser
// shows a placeholder for it (or, for drops, uploads the files itself):
//   - contextMenuRequested(entries, globalPos): a right click on rows (the selected entries,
//     in the listing's order) or on the background (no entries);
//   - filesDropped(urls, folder): local files dropped on the browser or on a folder row;
//   - infoRequested(), shareRequested(entry), uploadRequested(), downloadRequested(entries):
//     the toolbar's Info, item "Share Link", Upload and Download;
//   - previewRequested(entries): the space key over the selection;
//   - bucketSettingsRequested(bucket), garageRequested(), storageAdminRequested(),
//     diskRequested(): the administration actions of other areas.
// Item actions set fields of state() (renaming, confirmDelete, linkFor, …) and the browser
// presents the matching sheet. contentView() is the presentation in use (the list table now).
// Each new BrowserView calls every function given to addAttachment() at the end of its
// construction, so an area can plug its pieces into every browser.
#pragma once

#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>

#include "Records/ConnectionItem.h"
#include "Records/Listing.h"

class QAbstractItemView;
class QLabel;
class QStackedWidget;
class QToolBar;
class QLineEdit;

namespace vfsapp {

class AppState;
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
  BrowserView(AppState& state, const ConnectionItem& connection, QWidget* parent = nullptr);
  ~BrowserView() override;

  BrowserState& state() const { return *m_state; }
  // The presentation in use (the list table).
  QAbstractItemView* contentView() const;
  QToolBar* toolbar() const;
  // The window subtitle ("3 items, 2 hidden"); the main window shows it beside the title.
  QString subtitle() const;

  // Places the inspector column (the item actions' info panel) at the trailing edge beside the
  // content; the panel shows and hides itself.
  void setInspector(QWidget* panel);

  // Called with every new BrowserView, at the end of its construction.
  static void addAttachment(std::function<void(BrowserView&)> attach);

 Q_SIGNALS:
  void contextMenuRequested(const QList<Entry>& entries, const QPoint& globalPos);
  void filesDropped(const QList<QUrl>& urls, const QString& folder);
  void infoRequested();
  void shareRequested(const Entry& entry);
  void uploadRequested();
  void downloadRequested(const QList<Entry>& entries);
  void previewRequested(const QList<Entry>& entries);
  void bucketSettingsRequested(const QString& bucket);
  void garageRequested();
  void storageAdminRequested();
  void diskRequested();
  // The title or subtitle changed.
  void titleChanged();

 protected:
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void updateContent();
  void updateBanner();
  void updateStatus();
  void updateSheets();
  // Runs the signal when something listens, else a placeholder naming what will come there.
  bool forwardOr(const char* signal, const QString& what);
  void placeholder(const QString& what);
  // Opens the sheet of one modal field unless it is open; closes it when the field is cleared.
  void presentSheet(const QString& key, bool wanted, const std::function<QWidget*()>& make);

  BrowserState* m_state;
  PathBar* m_pathBar = nullptr;
  ErrorBanner* m_banner = nullptr;
  QStackedWidget* m_content = nullptr;
  FileTableView* m_table = nullptr;
  BucketPickerView* m_picker = nullptr;
  EmptyFolderPanel* m_empty = nullptr;
  QLabel* m_status = nullptr;
  BrowserToolbar* m_toolbar = nullptr;
  bool m_started = false;
  QHash<QString, QPointer<QWidget>> m_sheets;  // the open sheet of each modal field
};

}  // namespace vfsapp
