// The list presentation of a browser: the file list model's rows in the browser's order, with
// sortable headers (a click stores the sort; the rows then arrive in the new order), a name cell
// with the entry's icon (faded for dot-names) and a "bucket" tag, folder rows that take drops
// (move payloads and local files), light up under a drag and spring open after 2 seconds (the
// item views' ItemDrops), and rows that start a drag of the selection's move payload.
// Double-click or Return opens the first selected entry in the listing's order.
#pragma once

#include <QList>
#include <QPoint>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QUrl>

#include "Records/Listing.h"

namespace vfsapp {

class BrowserState;
class EmptyFolderPanel;
class FolderSpring;
class ItemDrops;

class NameCellDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class FileTableView : public QTableView {
  Q_OBJECT

 public:
  FileTableView(BrowserState& state, QWidget* parent = nullptr);

  // The entry under a point of the viewport; none over the background.
  std::optional<Entry> entryAt(const QPoint& pos) const;
  // The path of the folder row a drag of browser items hovers over (drawn highlighted).
  std::optional<QString> dropTargetPath() const;
  // The spring-loading of folder rows under a drag.
  FolderSpring& spring() const;

 Q_SIGNALS:
  // A right click: the selected entries (listing order), or none over the background.
  void contextMenuRequested(const QList<Entry>& entries, const QPoint& globalPos);
  // Local files dropped on a folder row (or the background: the folder shown).
  void filesDropped(const QList<QUrl>& urls, const QString& folder);
  // The space key over the list.
  void previewKeyPressed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void openSelection();
  void showSortIndicator();
  void headerClicked(int column);
  void updateEmpty();

  BrowserState& m_state;
  EmptyFolderPanel* m_empty;
  ItemDrops* m_drops;
};

}  // namespace vfsapp
