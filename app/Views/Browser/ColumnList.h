// One column of the columns presentation: the rows of one folder (icon, name cut in the middle, a
// chevron for folders), over the browser's own file list for the last column or over a model of
// its own for a parent column.
#pragma once

#include <QListView>
#include <QPoint>
#include <optional>

#include "Browser/ColumnListings.h"
#include "Models/ListModel.h"
#include "Records/Listing.h"

class QProgressBar;

namespace vfsapp {

class BrowserState;
class ColumnsView;
class ItemDrops;

class ColumnList : public QListView {
  Q_OBJECT

 public:
  // `own` is the parent column's model (none for the last column).
  ColumnList(ColumnsView& columns, BrowserState& state, QString folder, ListModel<Entry>* own);
  const QString& folder() const { return m_folder; }
  bool isLast() const { return m_own == nullptr; }
  ListModel<Entry>& rows() const;
  std::optional<Entry> entryAt(const QPoint& pos) const;
  std::optional<QString> dropTargetPath() const;
  // Shows the spinner while the column waits for its listing.
  void setLoading(bool loading);
  bool isLoading() const;
  // A parent column marks the folder of the next column.
  void markChild(const QString& child);
  // What a parent column's rows are (being) made of: its listing's version and the order.
  struct Source {
    quint64 version = 0;
    ColumnOrder order;
    bool operator==(const Source&) const = default;
  };
  const std::optional<Source>& source() const { return m_source; }
  void setSource(std::optional<Source> source) { m_source = std::move(source); }
  // Takes the column out of the row: hidden now, deleted once no drag of its rows is under way
  // (the drag's own event loop runs inside this column's mouse handling).
  void retire();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void activate(const Entry& entry);

  ColumnsView& m_columns;
  BrowserState& m_state;
  const QString m_folder;
  ListModel<Entry>* m_own;
  ItemDrops* m_drops;
  QProgressBar* m_spinner;
  std::optional<Entry> m_pressed;
  QPoint m_pressPos;
  std::optional<Source> m_source;
  bool m_dragging = false;
  bool m_retired = false;
};

}  // namespace vfsapp
