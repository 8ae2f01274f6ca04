/*
 * Lays out the browser's entries as a wrapping grid of cells, each a picture with its name in up
 * to two lines. Model and selection are shared with BrowserState. Mouse presses work out the
 * selection here, while keys that BrowserKeys does not take fall to QListView. The width of the
 * viewport sets m_cellWidth, which the delegate, the hit test and the text cutting all use, so
 * layoutGrid must run before they do. As cells are painted they report their rows and paths, and
 * after a full paint the pictures of other entries are let go. Drags over the grid are passed to
 * ItemDrops, whose target the delegate marks.
 */
#include "Views/Browser/IconGridView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "Browser/BrowserState.h"
#include "Browser/ModeLayout.h"
#include "Browser/ThumbnailUpdater.h"
#include "Browser/Thumbnails.h"
#include "Views/Browser/BrowserKeys.h"
#include "Views/Browser/BrowserPanels.h"
#include "Views/Browser/ModeParts.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

namespace {

constexpr int kPad = 4;
constexpr int kThumb = ModeLayout::kGridThumb;

// The name in at most two lines, the second cut in the middle when the name goes on.
QStringList nameLines(const QString& name, const QFontMetrics& fm, int width) {
  if (fm.horizontalAdvance(name) <= width) return {name};
  // The first line gets at least one character, however narrow the cell. With characters 10 wide
  // and a width of 55, "abcdefgh" grows to five and gives "abcde" and "fgh". The second line is
  // cut in the middle only if the rest is itself too wide.
  qsizetype fit = 1;
  while (fit < name.size() && fm.horizontalAdvance(name.left(fit + 1)) <= width) ++fit;
  return {name.left(fit), fm.elidedText(name.mid(fit), Qt::ElideMiddle, width)};
}

}  // namespace

// Draws one cell: the picture on its selection card, and the name under it.
class IconCellDelegate : public QStyledItemDelegate {
 public:
  explicit IconCellDelegate(IconGridView* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {m_grid->m_cellWidth, cellHeight(option.fontMetrics)};
  }
  static int cellHeight(const QFontMetrics& fm) {
    // From the top: the card (picture and a pad on both sides), a gap of one pad, two lines of
    // text and two pads below. With a line height of 16 that is kThumb + 52. Two lines are counted
    // even for a short name, because the view is told that its items have one size.
    return kThumb + 2 * kPad + kPad + 2 * fm.height() + 2 * kPad;
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const Entry& entry = m_grid->m_state.files().at(index.row());
    // paintEvent clears this set before the paint and gives it to keepOnly after a full one, so a
    // visible cell has to be recorded here or its picture is dropped.
    m_grid->m_painted.insert(entry.path);
    m_grid->m_pictures->shown(index.row(), p->device()->devicePixelRatioF());
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette& pal = option.palette;
    const int w = m_grid->m_cellWidth;
    // The rectangle from the view may be as wide as the grid slot. The cell is centred in it at
    // its own width, which is the area entryAt accepts as a hit.
    const QRect cell(option.rect.center().x() - w / 2, option.rect.top(), w, option.rect.height());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // dropTargetPath is empty when no folder is targeted, and an empty optional equals no path, so
    // no cell is marked then.
    const bool targeted = m_grid->dropTargetPath() == entry.path;
    if (targeted) {
      const QColor accent = pal.color(QPalette::Highlight);
      QPainterPath box;
      box.addRoundedRect(QRectF(cell).adjusted(1, 1, -1, -1), 6, 6);
      p->fillPath(box, Style::faded(accent, 0.18));
      p->setPen(QPen(accent, 2));
      p->drawPath(box);
    }
    const QRectF card(cell.center().x() - (kThumb / 2 + kPad), cell.top(), kThumb + 2 * kPad,
                      kThumb + 2 * kPad);
    if (selected) {
      QPainterPath back;
      back.addRoundedRect(card, 6, 6);
      p->fillPath(back, Style::faded(Style::text(pal, Style::Tone::Secondary), 0.2));
    }
    const QRectF frame = card.adjusted(kPad, kPad, -kPad, -kPad);
    if (targeted) {
      // The folder opens towards the drag: a little smaller, tilted back about its bottom edge.
      QTransform tilt;
      // The steps act on the picture in reverse order: the middle of its bottom edge moves to the
      // origin, it shrinks to 0.9, tilts by 16 degrees and moves back. The bottom edge therefore
      // stays where it was.
      tilt.translate(frame.center().x(), frame.bottom());
      tilt.rotate(-16, Qt::XAxis);
      tilt.scale(0.9, 0.9);
      tilt.translate(-frame.center().x(), -frame.bottom());
      // The true combines the tilt with the painter's present transform instead of replacing it.
      p->setTransform(tilt, true);
    }
    ModeParts::drawCard(*p, frame, entry, index.data(m_grid->m_pictures->role()).value<QImage>(),
                        kThumb);
    // The name below is drawn upright, also when the picture was tilted.
    p->resetTransform();

    const QFontMetrics fm = option.fontMetrics;
    const int textWidth = w - 2 * kPad;
    // The pads come off twice, once for the cell's sides and once for the box behind each line. In
    // a cell 100 wide a line may take 84, and its box with the pads added back is at most 92.
    const QStringList lines = nameLines(visibleName(entry.name), fm, textWidth - 2 * kPad);
    int top = int(card.bottom()) + kPad;
    for (const QString& line : lines) {
      const int lineWidth = fm.horizontalAdvance(line) + 2 * kPad;
      const QRect box(cell.center().x() - lineWidth / 2, top, lineWidth, fm.height());
      if (selected) {
        QPainterPath back;
        back.addRoundedRect(QRectF(box), 4, 4);
        p->fillPath(back, pal.color(QPalette::Highlight));
        p->setPen(pal.color(QPalette::HighlightedText));
      } else {
        p->setPen(pal.color(QPalette::Text));
      }
      p->drawText(box, Qt::AlignCenter, line);
      top += fm.height();
    }
    p->restore();
  }

 private:
  IconGridView* m_grid;
};

IconGridView::IconGridView(BrowserState& state, QWidget* parent)
    : QListView(parent),
      m_state(state),
      m_pictures(new ThumbnailUpdater(state.services().thumbnails, state.connectionId(),
                                      state.files(), kThumb, ThumbnailUpdater::Shape::Card, this)),
      m_drops(new ItemDrops(
          state, [this](const QPoint& pos) { return entryAt(pos); },
          [this](const Entry& folder) { m_state.open(folder); }, this)),
      m_empty(new EmptyFolderPanel(state, viewport())) {
  setObjectName(QStringLiteral("iconGrid"));
  setViewMode(QListView::IconMode);
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setUniformItemSizes(true);
  setLayoutMode(QListView::Batched);
  // With batched layout the view places 500 items and then lets the event loop run, so a large
  // folder does not hold up the window.
  setBatchSize(500);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setViewportMargins(ModeLayout::kGridMargin, ModeLayout::kGridMargin, ModeLayout::kGridMargin,
                     ModeLayout::kGridMargin);
  setItemDelegate(new IconCellDelegate(this));
  setModel(&state.files());
  // Has to come after setModel, which would otherwise put a selection model of its own in place of
  // the shared one.
  setSelectionModel(&state.selectionModel());
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);  // a static list turns its viewport's drops off
  setDropIndicatorShown(false);
  setDragDropMode(QAbstractItemView::DragDrop);
  setMouseTracking(false);
  // The delegate asks for the target while it paints, so a new target needs a repaint to mark the
  // new folder and clear the old one.
  connect(m_drops, &ItemDrops::targetChanged, viewport(), qOverload<>(&QWidget::update));
  connect(m_drops, &ItemDrops::filesDropped, this, &IconGridView::filesDropped);
  // Cells that scroll away drop their pictures' requests: the next full paint tells which show.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    m_fullPaint = true;
    viewport()->update();
  });
  for (auto signal :
       {&BrowserState::listingChanged, &BrowserState::loadingChanged, &BrowserState::errorChanged})
    connect(&state, signal, this, &IconGridView::updateEmpty);
  connect(&state.files(), &QAbstractItemModel::rowsInserted, this, &IconGridView::updateEmpty);
  connect(&state.files(), &QAbstractItemModel::rowsRemoved, this, &IconGridView::updateEmpty);
  // No resize has come yet, so the cell width and grid size are set here once for the first use.
  layoutGrid();
  updateEmpty();
}

std::optional<Entry> IconGridView::entryAt(const QPoint& pos) const {
  const QModelIndex index = indexAt(pos);
  if (!index.isValid()) return std::nullopt;
  // The cell is narrower than its grid slot: the space beside it is background.
  const QRect slot = visualRect(index);
  // With a slot 120 wide and a cell 100 wide, a point more than 50 from the centre counts as
  // background. A click there clears the selection, and a drop there has no entry under it.
  if (std::abs(pos.x() - slot.center().x()) > m_cellWidth / 2) return std::nullopt;
  return m_state.files().at(index.row());
}

std::optional<QString> IconGridView::dropTargetPath() const { return m_drops->targeted(); }

// The viewport's width is already without the margins, and gridColumns gets it with both added
// back. The width left over is shared among the slots: 500 for 4 columns of 110 gives slots of
// 125, with each cell centred in its own. The division relies on a column count of at least 1.
void IconGridView::layoutGrid() {
  const int inner = viewport()->width();
  const ModeLayout::GridColumns cols = ModeLayout::gridColumns(inner + 2 * ModeLayout::kGridMargin);
  m_columns = cols.count;
  m_cellWidth = cols.width;
  const int slot = std::max(cols.width, inner / cols.count);
  setGridSize(
      QSize(slot, IconCellDelegate::cellHeight(fontMetrics()) + ModeLayout::kGridRowSpacing));
}

void IconGridView::updateEmpty() {
  m_empty->refresh();
  // The panel is a child of the viewport and in no layout, so its place is set by hand here and on
  // each resize.
  m_empty->setGeometry(viewport()->rect());
}

void IconGridView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  layoutGrid();
  m_empty->setGeometry(viewport()->rect());
}

void IconGridView::paintEvent(QPaintEvent* event) {
  // A paint counts as full when scrolling asked for it or when it covers the viewport. After a
  // smaller one m_painted lacks cells that are still in view, so keepOnly is not called with it.
  const bool full = m_fullPaint || event->rect().contains(viewport()->rect());
  m_painted.clear();
  QListView::paintEvent(event);
  if (full) {
    m_fullPaint = false;
    m_pictures->keepOnly(m_painted);
  }
}

bool IconGridView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (const auto entry = entryAt(help->pos()))
      QToolTip::showText(help->globalPos(), plainToolTip(entry->name), viewport());
    else
      QToolTip::hideText();
    return true;
  }
  return QListView::viewportEvent(event);
}

// The base class is not called: m_clicks works out the new selection from the click and the
// modifiers. A button other than the left takes the focus but leaves the selection alone.
void IconGridView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (event->button() != Qt::LeftButton) return;
  const auto entry = entryAt(event->position().toPoint());
  // Remembered for mouseMoveEvent, which may turn the press into a drag. A press on the background
  // stores nothing, so no drag can start from there.
  m_pressed = entry;
  m_pressPos = event->position().toPoint();
  if (!entry) {
    m_state.setSelection({});  // the anchor stays
    return;
  }
  // Works on a copy, so the state gets the finished selection in one call.
  QSet<QString> selection = m_state.selection();
  m_clicks.click(*entry, m_state.entries(), selection, event->modifiers());
  m_state.setSelection(selection);
  // The current index is where QListView's arrow keys start from, so it follows the click.
  // NoUpdate keeps this from changing the selection that was just set.
  if (const auto row = m_state.files().rowOf(entry->path))
    selectionModel()->setCurrentIndex(m_state.files().index(*row, 0),
                                      QItemSelectionModel::NoUpdate);
}

// A press becomes a drag once the pointer has gone the system's drag distance, so a slightly shaky
// click stays a click.
void IconGridView::mouseMoveEvent(QMouseEvent* event) {
  if (!m_pressed || !(event->buttons() & Qt::LeftButton)) return;
  if ((event->position().toPoint() - m_pressPos).manhattanLength() <
      QApplication::startDragDistance())
    return;
  // The entry is copied before the reset that would destroy it. The reset comes before the drag
  // starts, so further moves cannot start a second one from the same press.
  const Entry dragged = *m_pressed;
  m_pressed.reset();
  ModeParts::startDrag(m_state, dragged);
}

void IconGridView::mouseReleaseEvent(QMouseEvent*) { m_pressed.reset(); }

void IconGridView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (const auto entry = entryAt(event->position().toPoint())) m_state.open(*entry);
}

// The signal is sent for the background too, with an empty list, which is how a receiver tells the
// folder's menu from that of an entry.
void IconGridView::contextMenuEvent(QContextMenuEvent* event) {
  QList<Entry> entries;
  if (const auto entry = entryAt(event->pos())) entries = ModeParts::menuEntries(m_state, *entry);
  Q_EMIT contextMenuRequested(entries, event->globalPos());
}

void IconGridView::keyPressEvent(QKeyEvent* event) {
  // Home and End move the keyboard's place too: the next arrow key goes on from there.
  const BrowserKeys::Hooks hooks{[this] { Q_EMIT previewKeyPressed(); },
                                 [this](int row) {
                                   const QModelIndex at = m_state.files().index(row, 0);
                                   selectionModel()->setCurrentIndex(at,
                                                                     QItemSelectionModel::NoUpdate);
                                   scrollTo(at);
                                 }};
  // Keys that BrowserKeys leaves go to QListView, which moves the current index and changes the
  // shared selection.
  if (BrowserKeys::handle(m_state, *event, hooks)) return;
  QListView::keyPressEvent(event);
}

// The four drag handlers pass their events on without calling the base class, so QListView's own
// drop handling stays out. ItemDrops finds the entry under the pointer through entryAt and reports
// back by targetChanged and filesDropped.
void IconGridView::dragEnterEvent(QDragEnterEvent* event) { m_drops->enter(event); }
void IconGridView::dragMoveEvent(QDragMoveEvent* event) { m_drops->move(event); }
void IconGridView::dragLeaveEvent(QDragLeaveEvent*) { m_drops->leave(); }
void IconGridView::dropEvent(QDropEvent* event) { m_drops->drop(event); }

}  // namespace vfsapp
