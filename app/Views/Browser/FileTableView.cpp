/*
 * Presents the browser state's file model as a table that uses the state's own selection model, so
 * rows and selection are not copied here. Clicks, keys and header sorts are passed to the state,
 * whose signals then update the sort indicator and the panel for an empty folder. NameCellDelegate
 * paints the name column. Drag events go to ItemDrops, which reports the targeted folder, and
 * paintEvent() frames that row on top of the finished table.
 */
#include "Views/Browser/FileTableView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

#include "Actions/ItemTransfer.h"
#include "Browser/BrowserState.h"
#include "Browser/MovePayload.h"
#include "Views/Browser/BrowserKeys.h"
#include "Views/Browser/BrowserPanels.h"
#include "Views/Browser/ModeParts.h"
#include "Views/Widgets/Icons.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

// ---- the name cell ----------------------------------------------------------------------------

void NameCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const Entry entry = index.data(BrowserState::EntryRole).value<Entry>();
  // The row's background and selection as the style draws them, without text or icon.
  opt.text.clear();
  // With text and icon emptied, the style draws only the cell's background and selection; the code
  // below places the icon, name and tag itself.
  opt.icon = QIcon();
  QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

  painter->save();
  const QRect r = option.rect.adjusted(4, 0, -4, 0);
  const int iconSize = 16;
  // The extra pixel makes up for center() rounding down. In a cell 22 pixels high with its top at
  // 0 the center is 10, so the icon starts at 10 - 8 + 1 = 3 and leaves three pixels free above
  // and below.
  const QRect iconRect(r.left(), r.center().y() - iconSize / 2 + 1, iconSize, iconSize);
  painter->setOpacity(entry.name.startsWith(QLatin1Char('.')) ? 0.45 : 1.0);
  Icons::icon(entry).paint(painter, iconRect);
  // Only the icon of a dot-name is faded; the name is drawn at full strength.
  painter->setOpacity(1.0);
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette::ColorRole textRole = selected ? QPalette::HighlightedText : QPalette::Text;
  painter->setPen(option.palette.color(QPalette::Active, textRole));
  QRect textRect = r.adjusted(iconSize + 6, 0, 0, 0);
  const bool bucket = entry.isBucket.value_or(false);
  QString tag = QStringLiteral("bucket");
  QFont small = option.font;
  small.setPointSizeF(option.font.pointSizeF() * 0.8);
  // The tag's width is its text plus 4 pixels on each side, and the name gives up that width and a
  // gap of 6. With 200 pixels for text and a tag text of 32, the tag takes 40 and the name is cut
  // to 154.
  const int tagWidth = bucket ? QFontMetrics(small).horizontalAdvance(tag) + 8 : 0;
  const QString name = option.fontMetrics.elidedText(
      entry.name, Qt::ElideMiddle, textRect.width() - (bucket ? tagWidth + 6 : 0));
  painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, name);
  if (bucket) {
    // Measured from the shortened name, so the tag follows the text directly and a cut name still
    // leaves it room inside the cell.
    const int x = textRect.left() + option.fontMetrics.horizontalAdvance(name) + 6;
    const QFontMetrics fm(small);
    const QRect pill(x, r.center().y() - fm.height() / 2, tagWidth, fm.height());
    QPainterPath path;
    // A radius of half the height turns the short sides into half circles.
    path.addRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
    painter->fillPath(path,
                      Style::washed(option.palette.color(QPalette::Text), Style::Wash::Light));
    painter->setFont(small);
    painter->setPen(option.palette.color(QPalette::PlaceholderText));
    painter->drawText(pill, Qt::AlignCenter, tag);
  }
  // The view paints its other cells with the same painter, so the font, pen and opacity set here
  // must not carry over.
  painter->restore();
}

QSize NameCellDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  QSize s = QStyledItemDelegate::sizeHint(option, index);
  // The same minimum of 22 as the table's fixed row height.
  s.setHeight(qMax(s.height(), 22));
  return s;
}

// ---- the table --------------------------------------------------------------------------------

FileTableView::FileTableView(BrowserState& state, QWidget* parent)
    : QTableView(parent),
      m_state(state),
      m_empty(new EmptyFolderPanel(state, viewport())),
      m_drops(new ItemDrops(
          state, [this](const QPoint& pos) { return entryAt(pos); },
          [this](const Entry& folder) { m_state.open(folder); }, this)) {
  // The model has to come first: setModel() installs a fresh selection model, and a view refuses a
  // selection model that belongs to a different model.
  setModel(&state.files());
  setSelectionModel(&state.selectionModel());
  setAccessibleName(tr("Files"));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setWordWrap(false);
  // Tab moves on to the next widget instead of walking through the cells.
  setTabKeyNavigation(false);
  setDragEnabled(true);
  setAcceptDrops(true);
  // Qt's own drop marker is off because paintEvent() draws the frame around the target folder.
  setDropIndicatorShown(false);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  setItemDelegateForColumn(BrowserState::NameColumn, new NameCellDelegate(this));
  // Fixed row heights: 100,000 rows paint without measuring any of them.
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // A font height of 14 gives 20 and is raised to 22; a height of 18 gives 24.
  verticalHeader()->setDefaultSectionSize(qMax(22, fontMetrics().height() + 6));
  QHeaderView* header = horizontalHeader();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->setHighlightSections(false);
  header->setStretchLastSection(true);
  header->setMinimumSectionSize(60);
  header->resizeSection(BrowserState::NameColumn, 360);
  header->resizeSection(BrowserState::SizeColumn, 90);
  header->resizeSection(BrowserState::ModifiedColumn, 180);
  header->resizeSection(BrowserState::KindColumn, 120);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  connect(header, &QHeaderView::sectionClicked, this, &FileTableView::headerClicked);
  // The frame is painted on the viewport, so that is the widget to repaint when the target
  // changes. update() is overloaded, and qOverload<>() picks the form without arguments.
  connect(m_drops, &ItemDrops::targetChanged, viewport(), qOverload<>(&QWidget::update));
  connect(m_drops, &ItemDrops::filesDropped, this, &FileTableView::filesDropped);
  // The clicked index is ignored: a double click opens the same entry as openSelection() would,
  // which is the first of the selection.
  connect(this, &QAbstractItemView::doubleClicked, this, [this] { openSelection(); });
  connect(&state, &BrowserState::viewChanged, this, &FileTableView::showSortIndicator);
  for (auto signal :
       {&BrowserState::listingChanged, &BrowserState::loadingChanged, &BrowserState::errorChanged})
    connect(&state, signal, this, &FileTableView::updateEmpty);
  connect(&state.files(), &QAbstractItemModel::rowsInserted, this, &FileTableView::updateEmpty);
  connect(&state.files(), &QAbstractItemModel::rowsRemoved, this, &FileTableView::updateEmpty);
  // The signals report only later changes, so the present state is shown once by hand.
  showSortIndicator();
  updateEmpty();
}

std::optional<Entry> FileTableView::entryAt(const QPoint& pos) const {
  const QModelIndex index = indexAt(pos);
  if (!index.isValid()) return std::nullopt;
  return m_state.files().at(index.row());
}

std::optional<QString> FileTableView::dropTargetPath() const { return m_drops->targeted(); }

FolderSpring& FileTableView::spring() const { return m_drops->spring(); }

void FileTableView::openSelection() {
  // The first selected entry in the listing's own order.
  const QList<Entry> selected = m_state.selectedEntries();
  if (!selected.isEmpty()) m_state.open(selected.first());
}

void FileTableView::showSortIndicator() {
  // Name is the fallback, so a sort key without a column of its own marks the name column.
  int column = BrowserState::NameColumn;
  switch (m_state.arrangement().sortKey()) {
    case SortKey::Size:
      column = BrowserState::SizeColumn;
      break;
    case SortKey::Modified:
      column = BrowserState::ModifiedColumn;
      break;
    case SortKey::Kind:
      column = BrowserState::KindColumn;
      break;
    default:
      break;
  }
  const Qt::SortOrder order =
      m_state.arrangement().ascending() ? Qt::AscendingOrder : Qt::DescendingOrder;
  QHeaderView* header = horizontalHeader();
  // The indicator only mirrors a sort the state already has, so the header must not announce it as
  // a change.
  const QSignalBlocker block(header);
  header->setSortIndicator(column, order);
}

void FileTableView::headerClicked(int column) {
  // The header toggled its indicator already: it holds the order of the click.
  const bool ascending = horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder;
  // Any column other than the three below sorts by name.
  SortKey key = SortKey::Name;
  if (column == BrowserState::SizeColumn) key = SortKey::Size;
  if (column == BrowserState::ModifiedColumn) key = SortKey::Modified;
  if (column == BrowserState::KindColumn) key = SortKey::Kind;
  m_state.setTableSort(key, ascending);
}

void FileTableView::updateEmpty() {
  m_empty->refresh();
  m_empty->setGeometry(viewport()->rect());
  // Some styles continue the stripes below the last row, which would put bands behind the panel of
  // an empty folder.
  setAlternatingRowColors(!m_state.entries().isEmpty());
}

void FileTableView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  // The panel is a child of the viewport and in no layout, so it has to follow each new size by
  // hand.
  m_empty->setGeometry(viewport()->rect());
}

void FileTableView::paintEvent(QPaintEvent* event) {
  // The table is painted first so that the frame lies on top of it.
  QTableView::paintEvent(event);
  const auto target = m_drops->targeted();
  // The target is known by path and its row is looked up at each paint; if the row has gone, no
  // frame is drawn.
  const auto row = target ? m_state.files().rowOf(*target) : std::nullopt;
  if (!row) return;
  // The folder row a drag hovers over.
  QPainter p(viewport());
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(palette().color(QPalette::Highlight), 2));
  const QRect name = visualRect(m_state.files().index(*row, BrowserState::NameColumn));
  // A pen 2 pixels wide reaches one pixel to each side of its line, so the rectangle is drawn one
  // pixel inside the cell to keep the whole stroke within it.
  p.drawRoundedRect(QRectF(name).adjusted(1, 1, -1, -1), 4, 4);
}

void FileTableView::keyPressEvent(QKeyEvent* event) {
  const BrowserKeys::Hooks hooks{
      [this] { Q_EMIT previewKeyPressed(); },
      [this](int row) {
        const QModelIndex index = m_state.files().index(row, BrowserState::NameColumn);
        // NoUpdate moves the current row and leaves the selection as it is.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        scrollTo(index);
      }};
  // Keys that the shared handler takes stop here; only the others reach the table's own key
  // handling.
  if (BrowserKeys::handle(m_state, *event, hooks)) return;
  QTableView::keyPressEvent(event);
}

void FileTableView::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index = indexAt(event->pos());
  QList<Entry> entries;
  if (index.isValid()) {
    const QString path = m_state.files().at(index.row()).path;
    // A click inside the selection keeps it, one outside replaces it. With a and b selected, a
    // right click on b offers both and one on c offers c alone. The selection must be set before
    // selectedEntries() reads it. Over the background the selection stays and the list is empty.
    if (!m_state.selection().contains(path)) m_state.setSelection({path});
    entries = m_state.selectedEntries();
  }
  Q_EMIT contextMenuRequested(entries, event->globalPos());
}

void FileTableView::startDrag(Qt::DropActions) {
  // The pressed row drags with the selection it belongs to, or alone; buckets never travel.
  const QModelIndex pressed = currentIndex();
  // The base class is not called, so the drag is built by ModeParts and not from the model's own
  // mime data.
  if (!pressed.isValid()) return;
  ModeParts::startDrag(m_state, m_state.files().at(pressed.row()));
}

// Drops go through the item views' ItemDrops: a folder row that would take the items lights up
// and springs open; files from other programs go into the folder row under the pointer or here.
void FileTableView::dragEnterEvent(QDragEnterEvent* event) { m_drops->enter(event); }
void FileTableView::dragMoveEvent(QDragMoveEvent* event) { m_drops->move(event); }

void FileTableView::dragLeaveEvent(QDragLeaveEvent* event) {
  // ItemDrops forgets its target first; the base class then ends its own drag state, such as
  // automatic scrolling.
  m_drops->leave();
  QTableView::dragLeaveEvent(event);
}

// The base class is left out here, so the drop doesn't also reach the model's dropMimeData().
void FileTableView::dropEvent(QDropEvent* event) { m_drops->drop(event); }

}  // namespace vfsapp
