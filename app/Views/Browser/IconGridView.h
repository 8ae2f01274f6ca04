// The icons presentation of a browser: the arranged entries as a grid of cells, each a 64-point
// picture (the file's thumbnail, else its icon) with the name under it in at most two lines.
// The grid has as many columns of 108 to 140 points as fit. A click selects as desktops do
// (ClickSelection: Ctrl toggles, Shift extends from the anchor), a click between cells clears the
// selection, a double click opens, a right click opens the item menu (for the selection when the
// cell is selected, else for the cell alone, the selection kept), cells drag the browser's move
// payload, and folder cells take drops, light up and spring open after 2 seconds.
//
// Cells are painted by a delegate over the browser's file list; only the cells on screen ask for
// their pictures, and those that scroll away drop their requests.
#pragma once

#include <QListView>
#include <QPoint>
#include <QUrl>
#include <optional>

#include "Browser/ClickSelection.h"
#include "Records/Listing.h"

namespace vfsapp {

class BrowserState;
class EmptyFolderPanel;
class ItemDrops;
class ThumbnailUpdater;

class IconGridView : public QListView {
  Q_OBJECT

 public:
  explicit IconGridView(BrowserState& state, QWidget* parent = nullptr);

  std::optional<Entry> entryAt(const QPoint& pos) const;
  // The folder cell a drag lights up now.
  std::optional<QString> dropTargetPath() const;
  // The grid's columns now (count and cell width).
  int columnCount() const { return m_columns; }
  int cellWidth() const { return m_cellWidth; }
  // What puts the cells' pictures on the file list.
  ThumbnailUpdater& pictures() const { return *m_pictures; }

 Q_SIGNALS:
  void contextMenuRequested(const QList<Entry>& entries, const QPoint& globalPos);
  void filesDropped(const QList<QUrl>& urls, const QString& folder);
  void previewKeyPressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  friend class IconCellDelegate;
  void layoutGrid();
  void updateEmpty();

  BrowserState& m_state;
  ClickSelection m_clicks;
  ThumbnailUpdater* m_pictures;
  ItemDrops* m_drops;
  EmptyFolderPanel* m_empty;
  int m_columns = 1;
  int m_cellWidth = 108;
  std::optional<Entry> m_pressed;
  QPoint m_pressPos;
  QSet<QString> m_painted;  // cells drawn by the paint under way
  bool m_fullPaint = false;
};

}  // namespace vfsapp
