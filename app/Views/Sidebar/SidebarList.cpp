/*
 * Turns mouse, keyboard and drag input on the sidebar's rows into selection changes, signals
 * carrying row numbers, and calls to the sidebar store. A press records its row and position, a
 * later move may turn them into a drag, and a release forgets the row. While something is dragged
 * over the list, landing() decides where it would go, and both the drop marks and the drop itself
 * rely on that answer. Expanding or dropping changes the store, after which row references and
 * numbers taken earlier must not be relied on.
 */
#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include "Actions/ItemTransfer.h"
#include "Browser/MovePayload.h"
#include "Models/SidebarModel.h"
#include "Stores/ConnectionsStore.h"
#include "Stores/SidebarStore.h"
#include "Views/Sidebar/SidebarDelegate.h"
#include "Views/Sidebar/SidebarView.h"

namespace vfsapp {

SidebarList::SidebarList(SidebarStore& sidebar, const ConnectionsStore& connections,
                         SidebarModel& model, QWidget* parent)
    : QListView(parent), m_sidebar(sidebar), m_connections(connections), m_model(model) {
  setModel(&model);
  // The view does not take ownership of a delegate, so the list is passed as its parent to have it
  // deleted along with it.
  m_delegate = new SidebarDelegate(model, this);
  setItemDelegate(m_delegate);
  setObjectName(QStringLiteral("sidebarList"));
  setAccessibleName(QStringLiteral("Sidebar"));
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Without tracking, moves arrive only while a button is held, and the hover row would not follow
  // the pointer.
  setMouseTracking(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);  // drags start here, by hand (below)
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Row heights differ by kind, so the view must ask for each size rather than reuse the first.
  setUniformItemSizes(false);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  viewport()->setAutoFillBackground(false);
}

// Moves come in a stream, so an unchanged row returns early. A change repaints the whole viewport,
// which covers both the row left and the row entered.
void SidebarList::setHover(int row) {
  if (m_delegate->hoverRow() == row) return;
  m_delegate->setHoverRow(row);
  viewport()->update();
}

void SidebarList::setDropGroupRow(int row) {
  if (m_delegate->dropGroupRow() == row) return;
  m_delegate->setDropGroupRow(row);
  viewport()->update();
}

// Rows without an expansion key do nothing.
void SidebarList::toggle(const SidebarRow& row) {
  if (row.expansionKey.isEmpty()) return;
  // The store saves the state and the rows are rebuilt from it (so `row` goes stale here).
  const QString key = row.expansionKey, rowKey = row.key;
  m_sidebar.setExpanded(key, !row.expanded);
  // The rebuilt rows may be numbered differently, so the row is found again by its key and made
  // current; Left and Right then keep working on the same row.
  if (auto again = m_model.rowOf(rowKey)) setCurrentIndex(m_model.index(*again, 0));
}

// A row the model does not flag as selectable can become the current one, for keyboard use, while
// the selection stays on the row it was on.
QItemSelectionModel::SelectionFlags SidebarList::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
  if (!index.isValid() || !(m_model.flags(index) & Qt::ItemIsSelectable))
    return QItemSelectionModel::NoUpdate;
  return QListView::selectionCommand(index, event);
}

void SidebarList::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  m_pressRow = index.isValid() ? index.row() : -1;
  m_pressPos = event->position().toPoint();
  if (!index.isValid()) return;
  // Only the left button selects: a context click opens the row's menu and leaves the
  // selection (and the browser it shows) as it was.
  if (event->button() != Qt::LeftButton) return;
  const SidebarRow& row = m_model.at(index.row());
  const QRect rect = visualRect(index);
  // Done by hand because the base handler, which would normally do it, runs only for rows that
  // carry a selection (at the end).
  selectionModel()->setCurrentIndex(index, selectionCommand(index, event));
  // The action is drawn only on the hovered header, so it takes clicks only there; this test must
  // come before the toggle below, which claims the rest of the header.
  if (row.kind == SidebarRow::Kind::Section && m_delegate->hoverRow() == index.row() &&
      SidebarDelegate::actionRect(row, rect, font()).contains(m_pressPos)) {
    Q_EMIT actionClicked(index.row());
    m_pressRow = -1;
    return;
  }
  // Grown by 3 pixels on each side for an easier target. Kinds without a chevron give a null
  // rectangle, which grows into a 6 by 6 one at the origin, so showsChevron has to be tested as
  // well.
  const QRect chevron = SidebarDelegate::chevronRect(row, rect).adjusted(-3, -3, 3, 3);
  if (row.kind == SidebarRow::Kind::Section || (row.showsChevron && chevron.contains(m_pressPos))) {
    toggle(row);
    // Toggling may renumber the rows, so the pressed number is dropped before a move could start a
    // drag with it.
    m_pressRow = -1;
    return;
  }
  if (row.kind == SidebarRow::Kind::AddButton) {
    Q_EMIT activated(index.row());
    return;
  }
  if (row.selection) QListView::mousePressEvent(event);
}

void SidebarList::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const QModelIndex index = indexAt(pos);
  setHover(index.isValid() ? index.row() : -1);
  if ((event->buttons() & Qt::LeftButton) && m_pressRow >= 0 &&
      (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
    const int row = m_pressRow;
    // Cleared first, since startDrag() runs until the drag ends; one press starts at most one
    // drag.
    m_pressRow = -1;
    startDrag(row);
    return;
  }
  // With the left button held, the base handler would change the selection as the pointer sweeps
  // over other rows.
  if (!(event->buttons() & Qt::LeftButton)) QListView::mouseMoveEvent(event);
}

void SidebarList::mouseReleaseEvent(QMouseEvent* event) {
  m_pressRow = -1;
  QListView::mouseReleaseEvent(event);
}

// The base handler is not called, so the view's own double-click handling does not run as well.
void SidebarList::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid()) Q_EMIT doubleClickedRow(index.row());
}

void SidebarList::leaveEvent(QEvent* event) {
  setHover(-1);
  QListView::leaveEvent(event);
}

void SidebarList::startDrag(int rowIndex) {
  if (rowIndex < 0 || rowIndex >= m_model.rowCount()) return;
  const SidebarRow& row = m_model.at(rowIndex);
  if (row.kind == SidebarRow::Kind::Connection)
    m_draggingGroup.reset();  // every connection row clears it
  if (row.dragText.isEmpty()) return;
  // Kept so that landing() can tell when a group is held over itself or over a group inside it.
  if (row.kind == SidebarRow::Kind::Group) m_draggingGroup = row.group;
  auto* mime = new QMimeData;
  mime->setText(row.dragText);
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  // Sized in device pixels for a sharp picture: a 200 by 28 row at a ratio of 2 needs 400 by 56.
  // Setting the ratio on the pixmap lets the delegate go on painting in logical units.
  QPixmap picture(visualRect(m_model.index(rowIndex, 0)).size() * devicePixelRatioF());
  picture.setDevicePixelRatio(devicePixelRatioF());
  picture.fill(Qt::transparent);
  {
    // The enclosing block ends the painter before the pixmap is handed to the drag.
    QPainter p(&picture);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The delegate paints at the option's rectangle, so the row is moved from its place in the
    // list to the picture's origin.
    option.rect = QRect(QPoint(0, 0), visualRect(m_model.index(rowIndex, 0)).size());
    m_delegate->paint(&p, option, m_model.index(rowIndex, 0));
  }
  drag->setPixmap(picture);
  // Blocks until the drag is over. A drop on this same list can change the rows meanwhile, so
  // `row` must not be read after it.
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

// Gives the group to drop into (none for the top level), the position there and the group row to
// outline, or -1 for no outline. No value means that nothing can land at this point.
std::optional<SidebarList::Landing> SidebarList::landing(const QPoint& pos) const {
  const QModelIndex index = indexAt(pos);
  const QList<SidebarRow>& rows = m_model.records();
  const SidebarStore& store = m_sidebar;
  const QList<ConnectionItem>& connections = m_connections.records();
  if (index.isValid()) {
    const SidebarRow& row = rows[index.row()];
    const QRect rect = visualRect(index);
    if (row.key == QLatin1String("s:connections"))
      return Landing{std::nullopt, SidebarStore::kEnd, -1};
    // The middle of a group row means into the group, its edges mean between rows. For a row 28
    // high starting at 0 the band is 7, so 8 to 19 is the middle.
    const int band = rect.height() / 4;
    if (row.kind == SidebarRow::Kind::Group && pos.y() > rect.top() + band &&
        pos.y() < rect.bottom() - band) {
      // Over the middle of a group row: into it, unless the dragged group is that group or above
      // it.
      const bool allowed =
          !m_draggingGroup || (*m_draggingGroup != *row.group &&
                               !store.ancestors(*row.group).contains(*m_draggingGroup));
      return Landing{row.group, SidebarStore::kEnd, allowed ? index.row() : -1};
    }
    // Gaps are counted by the row below them: over row 5, the upper half gives 5 and the lower
    // half 6.
    const int between = pos.y() < rect.center().y() ? index.row() : index.row() + 1;
    if (auto t = SidebarRows::dropTarget(rows, between, store, connections))
      return Landing{t->into, t->at, -1};
    return std::nullopt;
  }
  // With no row under the pointer, the gap after the last row is used.
  if (auto t = SidebarRows::dropTarget(rows, int(rows.size()), store, connections))
    return Landing{t->into, t->at, -1};
  return std::nullopt;
}

bool SidebarList::dropTexts(const QStringList& texts, const QPoint& pos) {
  const auto where = landing(pos);
  if (!where) return false;
  m_sidebar.drop(texts, where->into, where->at, m_connections.records());
  return true;
}

// Drag moves repeat while the pointer is over the list, so the signal goes out only when the text
// changes; an empty text withdraws the hint.
void SidebarList::setItemHint(const QString& text) {
  if (text == m_itemHint) return;
  m_itemHint = text;
  Q_EMIT itemDragHint(text);
}

void SidebarList::dragEnterEvent(QDragEnterEvent* event) {
  // Browser items are followed over the rows (for the hint), though no row takes them.
  if (event->mimeData()->hasText() || dropMoveText(*event))
    event->acceptProposedAction();
  else
    event->ignore();
}

void SidebarList::dragMoveEvent(QDragMoveEvent* event) {
  const QPoint pos = event->position().toPoint();
  // Tested before plain text, so browser items never reach landing(): they only set the hint,
  // clear the drop marks and are refused. The hint is empty off the rows or when the payload does
  // not decode.
  if (const auto moved = dropMoveText(*event)) {
    const QModelIndex index = indexAt(pos);
    const auto payload = MovePayload::decode(*moved);
    setItemHint(index.isValid() && payload
                    ? SidebarRows::itemDragHint(m_model.at(index.row()), payload->connection)
                    : QString());
    setDropGroupRow(-1);
    m_dropLine = -1;
    viewport()->update();
    event->ignore();
    return;
  }
  const auto where = event->mimeData()->hasText() ? landing(pos) : std::nullopt;
  if (!where) {
    setDropGroupRow(-1);
    m_dropLine = -1;
    event->ignore();
    viewport()->update();
    return;
  }
  setDropGroupRow(where->groupRow);
  const QModelIndex index = indexAt(pos);
  m_dropLine = -1;
  // Shows either the outline or the line, not both. The line takes the row edge nearer the
  // pointer, by the same halves as landing(): for a row from 56 to 83, a pointer at 60 puts it at
  // 56 and one at 75 at 83.
  if (where->groupRow < 0 && index.isValid()) {
    const QRect rect = visualRect(index);
    m_dropLine = pos.y() < rect.center().y() ? rect.top() : rect.bottom();
  }
  viewport()->update();
  event->acceptProposedAction();
}

void SidebarList::dragLeaveEvent(QDragLeaveEvent* event) {
  setItemHint({});
  setDropGroupRow(-1);
  m_dropLine = -1;
  viewport()->update();
  QListView::dragLeaveEvent(event);
}

// A drop is not followed by a leave event, so the hint and marks are cleared here too, whether or
// not the drop is taken.
void SidebarList::dropEvent(QDropEvent* event) {
  setItemHint({});
  setDropGroupRow(-1);
  m_dropLine = -1;
  viewport()->update();
  // The test itself carries out the drop: dropTexts() runs only when there is text, and returns
  // false when there is no landing.
  if (!event->mimeData()->hasText() ||
      !dropTexts({event->mimeData()->text()}, event->position().toPoint())) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void SidebarList::paintEvent(QPaintEvent* event) {
  QListView::paintEvent(event);
  // The line goes on after the base class has painted, so that rows do not cover it; -1 means no
  // line.
  if (m_dropLine < 0) return;
  QPainter p(viewport());
  p.setPen(QPen(SidebarDelegate::accent(), 2));
  p.drawLine(12, m_dropLine, viewport()->width() - 8, m_dropLine);
}

// The menu key uses the current row and opens at its centre, the mouse uses the row under the
// pointer. The signal is sent even without a row, with -1.
void SidebarList::contextMenuEvent(QContextMenuEvent* event) {
  QPoint pos = event->pos();
  int row = -1;
  if (event->reason() == QContextMenuEvent::Keyboard) {
    row = currentIndex().isValid() ? currentIndex().row() : -1;
    if (row >= 0) pos = visualRect(currentIndex()).center();
  } else {
    const QModelIndex index = indexAt(viewport()->mapFrom(this, pos));
    row = index.isValid() ? index.row() : -1;
    pos = viewport()->mapFrom(this, pos);
  }
  Q_EMIT menuRequested(row, viewport()->mapToGlobal(pos));
}

void SidebarList::keyPressEvent(QKeyEvent* event) {
  const QModelIndex index = currentIndex();
  if (index.isValid()) {
    const SidebarRow& row = m_model.at(index.row());
    const bool collapsible = !row.expansionKey.isEmpty();
    // Left acts only on an expanded row and Right only on a collapsed one; otherwise the key goes
    // on to the base class.
    if (collapsible && ((event->key() == Qt::Key_Left && row.expanded) ||
                        (event->key() == Qt::Key_Right && !row.expanded))) {
      toggle(row);
      return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
      Q_EMIT activated(index.row());
      return;
    }
  }
  QListView::keyPressEvent(event);
}

}  // namespace vfsapp
