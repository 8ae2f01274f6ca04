/*
 * Shows one entry of the browser large, with its name and details, above a sideways strip of cells
 * for the rows of the file model. The selection in BrowserState is the one shared truth: clicks
 * and steps write it there, and its selectionChanged signal brings the gallery to refresh and to
 * centre the strip. Painting drives the pictures: a paint reports which rows it shows and at what
 * pixel ratio, then names the paths whose pictures should stay. When the large picture reaches the
 * model, dataChanged repaints the preview. Model changes are answered one event loop turn later by
 * keepCurrent, which may choose a new selection.
 */
#include "Views/Browser/GalleryView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "Browser/Thumbnails.h"
#include "Browser/BrowserState.h"
#include "Browser/ModeLayout.h"
#include "Browser/ThumbnailUpdater.h"
#include "Views/Browser/BrowserKeys.h"
#include "Views/Browser/BrowserPanels.h"
#include "Views/Browser/ModeParts.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

// The large picture of the current entry; double click opens it, right click its menu.
class GalleryPreview : public QWidget {
 public:
  GalleryPreview(GalleryView* gallery, BrowserState& state, ThumbnailUpdater& pictures)
      : QWidget(gallery), m_gallery(gallery), m_state(state), m_pictures(pictures) {
    setObjectName(QStringLiteral("galleryPicture"));
    setMinimumSize(120, 120);
  }

 protected:
  // Painting both asks for the picture and draws what the model holds at that moment. A picture
  // that comes later is drawn by the repaint that GalleryView ties to the model's dataChanged.
  // With no current entry the paint stops before it touches the updater.
  void paintEvent(QPaintEvent*) override {
    const auto entry = m_gallery->current();
    if (!entry) return;
    QPainter p(this);
    const QRectF frame = QRectF(rect()).adjusted(24, 0, -24, 0);
    QImage picture;
    // The current entry comes from the state's list, while pictures are kept by model row, so the
    // row is looked up by path. If the path has no row, drawPicture gets a null image.
    if (const auto row = m_state.files().rowOf(entry->path)) {
      m_pictures.shown(*row, devicePixelRatioF());
      picture = m_state.files().picture(*row, ModeLayout::kGalleryPreview);
    }
    // Only the entry shown keeps its large picture.
    m_pictures.keepOnly({entry->path});
    ModeParts::drawPicture(p, frame, *entry, picture, ModeLayout::kGalleryPreview);
  }
  void mouseDoubleClickEvent(QMouseEvent*) override {
    if (const auto entry = m_gallery->current()) m_state.open(*entry);
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    if (const auto entry = m_gallery->current())
      Q_EMIT m_gallery->contextMenuRequested({*entry}, event->globalPos());
  }

 private:
  GalleryView* m_gallery;
  BrowserState& m_state;
  ThumbnailUpdater& m_pictures;
};

// One strip cell: the 64-point picture on an accent card while selected.
class StripCellDelegate : public QStyledItemDelegate {
 public:
  explicit StripCellDelegate(GalleryStrip* strip) : QStyledItemDelegate(strip), m_strip(strip) {}
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // The 10 extra points are the 5-point border on each side that paint takes off again, which
    // leaves a square of kGridThumb for the picture.
    return {ModeLayout::kGridThumb + 10, ModeLayout::kGridThumb + 10};
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const Entry& entry = m_strip->m_state.files().at(index.row());
    // GalleryStrip::paintEvent empties this set before the cells are painted and reads it
    // afterwards, so a cell must add its path here for its picture to be kept.
    m_strip->m_painted.insert(entry.path);
    m_strip->m_pictures.shown(index.row(), p->device()->devicePixelRatioF());
    const QRectF cell = QRectF(option.rect);
    if (option.state.testFlag(QStyle::State_Selected)) {
      // The painter is shared by the cells of one paint, so the antialiasing set for the card is
      // undone before the next thing is drawn.
      p->save();
      p->setRenderHint(QPainter::Antialiasing);
      QPainterPath back;
      back.addRoundedRect(cell, 6, 6);
      p->fillPath(back, Style::faded(option.palette.color(QPalette::Highlight), 0.35));
      p->restore();
    }
    ModeParts::drawCard(*p, cell.adjusted(5, 5, -5, -5), entry,
                        index.data(m_strip->m_pictures.role()).value<QImage>(),
                        ModeLayout::kGridThumb);
  }

 private:
  GalleryStrip* m_strip;
};

// The strip owns neither its entries nor its selection: it works on the state's model and
// selection model, so a selection made elsewhere in the browser shows here without copying.
GalleryStrip::GalleryStrip(BrowserState& state, ThumbnailUpdater& pictures, QWidget* parent)
    : QListView(parent), m_state(state), m_pictures(pictures) {
  setObjectName(QStringLiteral("galleryStrip"));
  setViewMode(QListView::ListMode);
  setFlow(QListView::LeftToRight);
  setWrapping(false);
  setUniformItemSizes(true);
  setSpacing(3);  // 6 points between cells
  setFrameShape(QFrame::NoFrame);
  setFixedHeight(ModeLayout::kStripHeight);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setViewportMargins(8, 0, 8, 0);
  setFocusPolicy(Qt::NoFocus);  // the gallery takes the keys
  setItemDelegate(new StripCellDelegate(this));
  setModel(&state.files());
  // This has to follow setModel, which installs a selection model of its own and would replace the
  // shared one. Qt also refuses a selection model that belongs to a different model.
  setSelectionModel(&state.selectionModel());
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // A scroll can move the pixels already drawn and repaint just the uncovered edge. That would
  // leave m_painted with a few of the visible cells, so a whole repaint is asked for and marked as
  // full.
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    m_fullPaint = true;
    viewport()->update();
  });
}

// Takes viewport coordinates, as the mouse, menu and tooltip events deliver them. A point on no
// cell gives nullopt, and the callers then do nothing for it.
std::optional<Entry> GalleryStrip::entryAt(const QPoint& pos) const {
  const QModelIndex index = indexAt(pos);
  if (!index.isValid()) return std::nullopt;
  return m_state.files().at(index.row());
}

// QListView's own handler is not called, so ExtendedSelection never sees the click and Shift or
// Command cannot widen the selection. Moves and releases are overridden as empty for the same
// reason: no rubber band or drag starts. A press beside the cells leaves the selection as it is.
void GalleryStrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // One item at a time, whatever keys are held.
  if (const auto entry = entryAt(event->position().toPoint())) m_state.setSelection({entry->path});
}

void GalleryStrip::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (const auto entry = entryAt(event->position().toPoint())) m_state.open(*entry);
}

// The menu is for the entry under the pointer alone, whether or not it is selected. Beside the
// cells no signal is sent.
void GalleryStrip::contextMenuEvent(QContextMenuEvent* event) {
  if (const auto entry = entryAt(event->pos()))
    Q_EMIT contextMenuRequested({*entry}, event->globalPos());
}

// The event belongs to the caller and lives only for this call, so a receiver has to use it during
// the emit, as the direct connection in GalleryView does.
void GalleryStrip::keyPressEvent(QKeyEvent* event) { Q_EMIT keyPressed(event); }

// The order matters: empty the set, let the delegate fill it through the base class, then hand it
// to keepOnly. After a partial paint the set lacks cells that are still visible, and passing it on
// would drop their pictures, so only a full paint gets that far.
void GalleryStrip::paintEvent(QPaintEvent* event) {
  const bool full = m_fullPaint || event->rect().contains(viewport()->rect());
  m_painted.clear();
  QListView::paintEvent(event);
  if (!full) return;
  m_fullPaint = false;
  m_pictures.keepOnly(m_painted);
}

// Tooltips are answered here from the entry's name. Returning true also beside the cells keeps the
// base class from looking for a tooltip of its own.
bool GalleryStrip::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (const auto entry = entryAt(help->pos()))
      QToolTip::showText(help->globalPos(), plainToolTip(entry->name), viewport());
    return true;
  }
  return QListView::viewportEvent(event);
}

// Two updaters work on the same model, one for the small card pictures and one for the large plain
// picture. Each has its own role, which is how the dataChanged handler below tells them apart.
GalleryView::GalleryView(BrowserState& state, QWidget* parent)
    : QWidget(parent),
      m_state(state),
      m_cells(new ThumbnailUpdater(state.services().thumbnails, state.connectionId(), state.files(),
                                   ModeLayout::kGridThumb, ThumbnailUpdater::Shape::Card, this)),
      m_large(new ThumbnailUpdater(state.services().thumbnails, state.connectionId(), state.files(),
                                   ModeLayout::kGalleryPreview, ThumbnailUpdater::Shape::Plain,
                                   this)) {
  setObjectName(QStringLiteral("gallery"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_MacShowFocusRect, false);

  m_top = new QStackedWidget(this);
  m_nothing = new QWidget(m_top);
  {
    auto* box = new QVBoxLayout(m_nothing);
    box->addStretch();
    auto* symbol = new QLabel(m_nothing);
    symbol->setPixmap(Glyphs::icon(QStringLiteral("photo.on.rectangle"),
                                   Style::text(palette(), Style::Tone::Secondary))
                          .pixmap(48, 48));
    symbol->setAlignment(Qt::AlignCenter);
    box->addWidget(symbol);
    QLabel* title = Style::titleLabel(QStringLiteral("Nothing selected"), m_nothing);
    title->setAlignment(Qt::AlignCenter);
    box->addWidget(title);
    box->addStretch();
  }
  auto* emptyPage = new QWidget(m_top);
  {
    auto* box = new QVBoxLayout(emptyPage);
    box->setContentsMargins(0, 0, 0, 0);
    m_empty = new EmptyFolderPanel(state, emptyPage);
    box->addWidget(m_empty);
  }
  auto* shown = new QWidget(m_top);
  {
    auto* box = new QVBoxLayout(shown);
    box->setContentsMargins(0, Style::kMargin, 0, Style::kMargin);
    box->setSpacing(6);
    m_picture = new GalleryPreview(this, state, *m_large);
    box->addWidget(m_picture, 1);
    m_name = plainText(Style::headlineLabel(QString(), shown));
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setObjectName(QStringLiteral("galleryName"));
    // Cut to the width there is: the name never widens the gallery.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    box->addWidget(m_name);
    m_details = plainText(Style::captionLabel(QString(), shown));
    Style::setTone(m_details, Style::Tone::Secondary);
    m_details->setAlignment(Qt::AlignCenter);
    m_details->setObjectName(QStringLiteral("galleryDetails"));
    box->addWidget(m_details);
  }
  // The order of these calls fixes the page numbers that refresh and titleText use: 0 for nothing
  // selected, 1 for the picture, 2 for the empty folder. Moving one means changing both methods.
  m_top->addWidget(m_nothing);
  m_top->addWidget(shown);
  m_top->addWidget(emptyPage);

  m_strip = new GalleryStrip(state, *m_cells, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_top, 1);
  layout->addWidget(Style::divider(this));
  layout->addWidget(m_strip);

  // The large picture came, or went.
  connect(&state.files(), &QAbstractItemModel::dataChanged, m_picture,
          [this](const QModelIndex& first, const QModelIndex&, const QList<int>& roles) {
            // The strip's small pictures change the same model, so changes without the large
            // picture's role are passed over. A repaint follows when the first changed row is the
            // current entry's.
            if (!roles.contains(m_large->role())) return;
            const auto entry = current();
            if (entry && m_state.files().at(first.row()).path == entry->path) m_picture->update();
          });
  for (auto signal :
       {&BrowserState::listingChanged, &BrowserState::loadingChanged, &BrowserState::errorChanged})
    connect(&state, signal, this, &GalleryView::refresh);
  // The strip's menu request leaves through the gallery's own signal, the one the large picture
  // emits too, so an owner connects once for both.
  connect(m_strip, &GalleryStrip::contextMenuRequested, this, &GalleryView::contextMenuRequested);
  connect(m_strip, &GalleryStrip::keyPressed, this, [this](QKeyEvent* e) { keyPressEvent(e); });
  // The scroll bar's range changes when the strip has been laid out anew. Until centreSelection
  // has succeeded after a show, each such change is another chance to bring the entry into view.
  connect(m_strip->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
    if (m_centreOnLayout) centreSelection();
  });
  connect(&state, &BrowserState::selectionChanged, this, [this] {
    refresh();
    centreSelection();
  });
  // A new list of entries: keep a current one.
  auto& files = state.files();
  // The zero timer lets the model and its other listeners finish the change before keepCurrent
  // sets a selection on it. With the gallery as context, a call still waiting is dropped when the
  // gallery is destroyed.
  const auto later = [this] { QTimer::singleShot(0, this, &GalleryView::keepCurrent); };
  connect(&files, &QAbstractItemModel::rowsInserted, this, later);
  connect(&files, &QAbstractItemModel::rowsRemoved, this, later);
  connect(&files, &QAbstractItemModel::rowsMoved, this, later);
  connect(&files, &QAbstractItemModel::layoutChanged, this, later);
  connect(&files, &QAbstractItemModel::modelReset, this, later);
  // The model may have been filled before these connections were made, so the first selection
  // cannot wait for a signal.
  keepCurrent();
  refresh();
}

QWidget* GalleryView::preview() const { return m_picture; }

// Worked out afresh from the entries and the selection on each call. Nothing is cached, so it
// cannot lag behind either, but two calls around a change of selection may give different entries.
std::optional<Entry> GalleryView::current() const {
  const QList<Entry>& shown = m_state.entries();
  if (const auto at = ModeLayout::galleryCurrent(shown, m_state.selection())) return shown[*at];
  return std::nullopt;
}

QString GalleryView::titleText() const {
  if (const auto entry = current()) return entry->name;
  // Page 2 is the empty-folder panel's. The page is chosen in refresh, so this answer is as recent
  // as the last refresh.
  if (m_top->currentIndex() == 2) return m_empty->title();
  return QStringLiteral("Nothing selected");
}

QString GalleryView::detailsText() const {
  const auto entry = current();
  return entry ? ModeLayout::galleryDetails(*entry) : QString();
}

// When galleryStep gives no value the selection is left untouched. Otherwise the new one goes to
// the state, and the view follows through selectionChanged.
void GalleryView::step(int offset) {
  if (const auto next = ModeLayout::galleryStep(m_state.entries(), m_state.selection(), offset))
    m_state.setSelection(*next);
}

// Sets a selection only when galleryStart offers one. The refresh at the end is needed for the
// other case, where the list changed but the selection did not and no selectionChanged arrives.
void GalleryView::keepCurrent() {
  if (const auto start = ModeLayout::galleryStart(m_state.entries(), m_state.selection()))
    m_state.setSelection(*start);
  refresh();
}

void GalleryView::refresh() {
  const auto entry = current();
  // The panel decides during its own refresh whether it has something to show, so this must come
  // before the page is chosen.
  m_empty->refresh();
  // An entry gives page 1. Without one, a hidden panel gives page 0 and a panel not hidden gives
  // page 2. The test is isHidden because it reports an explicit hide. The opposite of isVisible
  // would be true whenever page 2 is not in front, and the panel could then never come up.
  m_top->setCurrentIndex(entry ? 1 : m_empty->isHidden() ? 0 : 2);
  if (entry) {
    // The uncut name is kept so that each resize cuts from the whole. Cutting the label's own text
    // again would never bring letters back when the gallery grows.
    m_fullName = visibleName(entry->name);
    fitName();
    m_name->setToolTip(plainToolTip(entry->name));
    m_details->setText(ModeLayout::galleryDetails(*entry));
  }
  m_picture->update();
}

// The limit is the gallery's width less both margins, but at least 80: a gallery 70 wide, as
// before its first layout, still cuts for 80. The middle is cut, so the start of the name and its
// extension stay readable.
void GalleryView::fitName() {
  m_name->setText(
      QFontMetrics(m_name->font())
          .elidedText(m_fullName, Qt::ElideMiddle, std::max(80, width() - 2 * Style::kMargin)));
}

// Gives up quietly when there is no current entry or its path has no row. In that case
// m_centreOnLayout stays set, so a later change of the scroll range tries again.
void GalleryView::centreSelection() {
  const auto entry = current();
  if (!entry) return;
  const auto row = m_state.files().rowOf(entry->path);
  if (!row) return;
  const QModelIndex at = m_state.files().index(*row, 0);
  m_strip->scrollTo(at, QAbstractItemView::PositionAtCenter);
  // Once the strip is laid out at its width and shows the entry, it scrolls only as the
  // selection changes.
  if (m_strip->viewport()->width() > 0 &&
      m_strip->viewport()->rect().intersects(m_strip->visualRect(at)))
    m_centreOnLayout = false;
}

void GalleryView::keyPressEvent(QKeyEvent* event) {
  // On macOS the arrow keys carry the keypad modifier, so it is masked out. With Shift or another
  // modifier held, Left and Right go on to BrowserKeys.
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
    step(event->key() == Qt::Key_Left ? -1 : 1);
    return;  // handled, also when nothing moved
  }
  // The row hook is empty because the strip needs no scroll from here: a change of selection
  // centres it through selectionChanged.
  const BrowserKeys::Hooks hooks{[this] { Q_EMIT previewKeyPressed(); }, [](int) {}};
  if (BrowserKeys::handle(m_state, *event, hooks)) return;
  QWidget::keyPressEvent(event);
}

// The strip may not have its final width yet, so centring is tried at once, again on the next
// event loop turn, and on changes of the scroll range while m_centreOnLayout is set.
void GalleryView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  keepCurrent();
  // The strip is laid out at its width after this: it scrolls to the entry then too.
  m_centreOnLayout = true;
  centreSelection();
  QTimer::singleShot(0, this, &GalleryView::centreSelection);
}

void GalleryView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The name is empty until an entry has been shown, and until then there is nothing to cut.
  if (!m_fullName.isEmpty()) fitName();
}

}  // namespace vfsapp
