/*
 * Draws and drives one column of the columns presentation. A parent column has a model of its own
 * and marks the one row that leads onward; the last column shares the state's file model and
 * selection. Clicks, keys and drops become navigate, open or selection calls on the state, and
 * such a call can replace the columns while a handler of this one is still running. A column is
 * therefore dismissed through retire(), which hides it at once and deletes it later.
 */
#include "Views/Browser/ColumnList.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QStyledItemDelegate>

#include "Browser/BrowserState.h"
#include "Browser/ModeLayout.h"
#include "Helpers/Formats.h"
#include "Views/Browser/BrowserKeys.h"
#include "Views/Browser/ColumnsView.h"
#include "Views/Browser/ModeParts.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/Icons.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

namespace {

// A row: icon, name cut in the middle, a chevron for folders.
class ColumnRowDelegate : public QStyledItemDelegate {
 public:
  explicit ColumnRowDelegate(ColumnList* list) : QStyledItemDelegate(list), m_list(list) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // Rows are the font's height plus 6, but at least 22: a font 14 high gives 22, one 20 high
    // gives 26.
    return {ModeLayout::kColumnWidth, std::max(22, option.fontMetrics.height() + 6)};
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // The view's model is the list rows() returns, so the view's row number indexes it directly.
    const Entry& entry = m_list->rows().at(index.row());
    const QPalette& pal = option.palette;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF row = QRectF(option.rect).adjusted(4, 1, -4, -1);
    if (selected) {
      QPainterPath back;
      back.addRoundedRect(row, 4, 4);
      p->fillPath(back, pal.color(QPalette::Highlight));
    }
    // Painted over the selection, so a selected row still shows as the target. Without a target
    // the optional is empty and equals no path.
    if (m_list->dropTargetPath() == entry.path) {
      QPainterPath box;
      box.addRoundedRect(row, 4, 4);
      const QColor accent = pal.color(QPalette::Highlight);
      p->fillPath(box, Style::faded(accent, 0.18));
      p->setPen(QPen(accent, 2));
      p->drawPath(box);
    }
    const QRect icon(option.rect.left() + 10, option.rect.center().y() - 8, 16, 16);
    if (isHiddenName(entry.name)) p->setOpacity(0.45);
    p->drawPixmap(icon, Icons::icon(entry).pixmap(16, 16));
    // Only the icon of a hidden item is faded; the chevron and the name are drawn at full
    // strength.
    p->setOpacity(1);
    int right = option.rect.right() - 10;
    const QColor text = pal.color(selected ? QPalette::HighlightedText : QPalette::Text);
    if (entry.isDir) {
      const QFont caption = Style::caption(option.font);
      const int side = QFontMetrics(caption).height();
      const QRect chevron(right - side, option.rect.center().y() - side / 2, side, side);
      p->drawPixmap(chevron,
                    Glyphs::icon(QStringLiteral("chevron.right"),
                                 selected ? text : Style::text(pal, Style::Tone::Secondary))
                        .pixmap(side, side));
      right = chevron.left() - 4;
    }
    // The name takes what the icon and chevron leave. In a row from 0 to 219 the icon ends at 25
    // and the name starts at 32; a file's name gets 177, while a folder with a chevron 12 wide
    // gets 161.
    const QRect name(icon.right() + 7, option.rect.top(), right - icon.right() - 7,
                     option.rect.height());
    p->setPen(text);
    // The cut is measured on the visible form of the name, which can be longer than the stored
    // one.
    p->drawText(
        name, Qt::AlignLeft | Qt::AlignVCenter,
        option.fontMetrics.elidedText(visibleName(entry.name), Qt::ElideMiddle, name.width()));
    p->restore();
  }

 private:
  ColumnList* m_list;
};

}  // namespace

// A null `own` makes this the last column. The drop helper gets two callbacks: one finds the entry
// under a point, the other navigates into a folder during a drag.
ColumnList::ColumnList(ColumnsView& columns, BrowserState& state, QString folder,
                       ListModel<Entry>* own)
    : QListView(nullptr),
      m_columns(columns),
      m_state(state),
      m_folder(std::move(folder)),
      m_own(own),
      m_drops(new ItemDrops(
          state, [this](const QPoint& pos) { return entryAt(pos); },
          [this](const Entry& e) { m_state.navigate(e.path, true, true); }, this)),
      m_spinner(new QProgressBar(viewport())) {
  setObjectName(QStringLiteral("column"));
  setFixedWidth(ModeLayout::kColumnWidth);
  setFrameShape(QFrame::NoFrame);
  // Lets the view measure one row for all, which holds because the height depends on the font
  // alone.
  setUniformItemSizes(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setItemDelegate(new ColumnRowDelegate(this));
  if (m_own) {
    // A model without a parent is adopted and goes with the column; one that has a parent stays
    // with its owner.
    if (m_own->parent() == nullptr) m_own->setParent(this);
    setModel(m_own);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Parent columns never take the keyboard by a click or Tab; the keys belong to the last
    // column.
    setFocusPolicy(Qt::NoFocus);
  } else {
    setModel(&state.files());
    // Has to follow setModel(), which installs a fresh selection model of its own. Sharing the
    // state's one means a selection made here is the browser's selection.
    setSelectionModel(&state.selectionModel());
    setSelectionMode(QAbstractItemView::ExtendedSelection);
  }
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);  // a static list turns its viewport's drops off
  // The row delegate outlines the target folder itself, so Qt's own drop mark stays off.
  setDropIndicatorShown(false);
  setDragDropMode(QAbstractItemView::DragDrop);
  // An empty range turns the bar into a busy indicator without a percentage.
  m_spinner->setRange(0, 0);
  m_spinner->setTextVisible(false);
  m_spinner->setFixedSize(60, 6);
  // Hidden explicitly, or it would appear together with the list and isLoading() would start out
  // true.
  m_spinner->hide();
  // The target is drawn by the row delegate, so each change of it needs a repaint.
  connect(m_drops, &ItemDrops::targetChanged, viewport(), qOverload<>(&QWidget::update));
  connect(m_drops, &ItemDrops::filesDropped, &m_columns, &ColumnsView::filesDropped);
}

ListModel<Entry>& ColumnList::rows() const { return m_own ? *m_own : m_state.files(); }

// Returns a copy, so the entry stays valid when navigating replaces the model's rows.
std::optional<Entry> ColumnList::entryAt(const QPoint& pos) const {
  const QModelIndex index = indexAt(pos);
  if (!index.isValid()) return std::nullopt;
  return rows().at(index.row());
}

std::optional<QString> ColumnList::dropTargetPath() const { return m_drops->targeted(); }

void ColumnList::setLoading(bool loading) { m_spinner->setVisible(loading); }
// Asks for the explicit hidden flag: isVisible() would also be false while the column itself is
// not on screen.
bool ColumnList::isLoading() const { return !m_spinner->isHidden(); }

// Marks the row that leads to the next column. The last column is left alone, for its selection is
// the user's; a child missing from the list clears the mark.
void ColumnList::markChild(const QString& child) {
  if (!m_own) return;
  const auto row = m_own->rowOf(child);
  if (row)
    selectionModel()->select(m_own->index(*row, 0), QItemSelectionModel::ClearAndSelect);
  else
    selectionModel()->clearSelection();
}

// Takes the column out of use. During a drag the deletion is left to mouseMoveEvent(), which is
// still running in this object.
void ColumnList::retire() {
  hide();
  m_retired = true;
  if (!m_dragging) deleteLater();  // it may be handling the click that moved the columns
}

void ColumnList::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // Centres the bar: in a viewport of 200 by 400 the 60 by 6 bar goes to 70, 197.
  m_spinner->move((viewport()->width() - m_spinner->width()) / 2,
                  (viewport()->height() - m_spinner->height()) / 2);
}

void ColumnList::activate(const Entry& entry) {
  if (entry.isDir) {
    m_state.navigate(entry.path, true, true);
    return;
  }
  // A file of a parent column: its folder becomes the last column, with the file selected.
  const QString path = entry.path;
  m_state.navigate(m_folder, true, true);
  // Has to follow navigate(): the selection is that of the folder shown, which was another one
  // before.
  m_state.setSelection({path});
}

void ColumnList::mousePressEvent(QMouseEvent* event) {
  // A right press changes no selection here; contextMenuEvent() chooses the menu's entries.
  if (event->button() != Qt::LeftButton) return;
  const auto entry = entryAt(event->position().toPoint());
  // Kept as the item a drag would carry; a press on the background stores nothing, so no drag
  // starts from it.
  m_pressed = entry;
  m_pressPos = event->position().toPoint();
  // In the last column the base class selects, with Ctrl and Shift as usual, and a press on the
  // background clears the selection.
  if (isLast()) {
    if (entry)
      QListView::mousePressEvent(event);
    else
      m_state.setSelection({});
    return;
  }
  if (!entry) return;
  ColumnsView& columns = m_columns;
  activate(*entry);  // may rebuild the columns: nothing of this one is used after
  // The pressed column refuses focus, so the keyboard is handed to the last column explicitly.
  columns.focusLastColumn();
}

// The base class is not called, so Qt's own drag and sweep selection don't start beside this one.
void ColumnList::mouseMoveEvent(QMouseEvent* event) {
  if (!m_pressed || !(event->buttons() & Qt::LeftButton)) return;
  // With a start distance of 10, a move from 20, 20 to 25, 23 counts as 8 and is still a click.
  if ((event->position().toPoint() - m_pressPos).manhattanLength() <
      QApplication::startDragDistance())
    return;
  const Entry dragged = *m_pressed;
  // Emptied before the drag runs, so further moves of the same press can't start a second one.
  m_pressed.reset();
  // While this is set, retire() only hides the column; deleting it now would pull the object from
  // under the running drag.
  m_dragging = true;
  ModeParts::startDrag(m_state, dragged);
  m_dragging = false;
  if (m_retired) deleteLater();  // a folder sprang open under the drag
}

// In the last column a single press only selects, so opening takes this second one.
void ColumnList::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const auto entry = entryAt(event->position().toPoint());
  if (!entry) return;
  if (entry->isDir)
    m_state.navigate(entry->path, true, true);
  else
    m_state.open(*entry);
}

void ColumnList::contextMenuEvent(QContextMenuEvent* event) {
  QList<Entry> entries;
  // A parent column's item is not in the shown folder's selection: its menu is about it alone.
  if (const auto entry = entryAt(event->pos()))
    entries = isLast() ? ModeParts::menuEntries(m_state, *entry) : QList<Entry>{*entry};
  // A click on the background sends an empty list.
  Q_EMIT m_columns.contextMenuRequested(entries, event->globalPos());
}

void ColumnList::keyPressEvent(QKeyEvent* event) {
  // Enter on the number pad carries the keypad modifier and would otherwise fail the test for no
  // modifiers.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const bool open = ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                     mods == Qt::NoModifier) ||
                    (event->key() == Qt::Key_Down && mods == Qt::ControlModifier) ||
                    event->matches(QKeySequence::Open);
  if (open && isLast()) {
    // The first selected row: a folder opens as the next column, the parent columns staying; a
    // file opens.
    for (const Entry& e : rows().records())
      if (m_state.selection().contains(e.path)) {
        if (e.isDir)
          m_state.navigate(e.path, true, true);
        else
          m_state.open(e);
        // Leaves the loop at once: navigating can replace the very records being walked.
        break;
      }
    // The key is used up even when nothing is selected.
    return;
  }
  // Home and End move the keyboard's place too: the next arrow key goes on from there.
  const BrowserKeys::Hooks hooks{[this] { Q_EMIT m_columns.previewKeyPressed(); },
                                 [this](int row) {
                                   const QModelIndex at = m_state.files().index(row, 0);
                                   // Moves the current row without touching the selection, which
                                   // is the state's.
                                   selectionModel()->setCurrentIndex(at,
                                                                     QItemSelectionModel::NoUpdate);
                                   scrollTo(at);
                                 }};
  // The browser's shared keys come first; the list view gets only what they leave.
  if (BrowserKeys::handle(m_state, *event, hooks)) return;
  QListView::keyPressEvent(event);
}

// The four drag handlers rely on the drop helper alone; the list view's own handling would go by
// the model's drop rules instead.
void ColumnList::dragEnterEvent(QDragEnterEvent* event) { m_drops->enter(event); }
void ColumnList::dragMoveEvent(QDragMoveEvent* event) { m_drops->move(event); }
void ColumnList::dragLeaveEvent(QDragLeaveEvent*) { m_drops->leave(); }
void ColumnList::dropEvent(QDropEvent* event) { m_drops->drop(event); }

}  // namespace vfsapp
