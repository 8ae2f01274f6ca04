/*
 * Lays out one connection's browser as a column of toolbar, path bar, divider, error banner and
 * content stack, and keeps the stack in step with the browser state. The views change the state,
 * and its signals come back here: a change of path, view or error picks the bucket picker, the
 * lasting list table or a presentation built on demand. Menu, preview, upload and drop events from
 * the views leave as the browser's own signals, some only while the item actions are attached. The
 * areas are attached last, once the widgets they may reach exist.
 */
#include "Views/Browser/BrowserView.h"

#include <QDragEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "Browser/BrowserState.h"
#include "Actions/ItemActionsAreaRule.h"
#include "Actions/ItemTransfer.h"
#include "Views/Browser/BrowserPanels.h"
#include "Views/Browser/BrowserToolbar.h"
#include "Views/Browser/ColumnsView.h"
#include "Views/Browser/FileTableView.h"
#include "Views/Browser/GalleryView.h"
#include "Views/Browser/IconGridView.h"
#include "Views/Browser/PathBar.h"
#include "Views/Widgets/ErrorBanner.h"

namespace vfsapp {

namespace {

// The highlight of files dragged over the whole browser: a rounded outline drawn above every
// child (the list, the bars), letting the pointer and the drag through to them.
class DropHighlight : public QWidget {
 public:
  explicit DropHighlight(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dropHighlight"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Highlight), 3));
    // The pen is 3 wide and centred on its path, so it reaches 1.5 past the rectangle; with the
    // inset of 4 the stroke stays 2.5 inside the widget's edge and is not cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 8, 8);
  }
};

}  // namespace

BrowserView::BrowserView(const BrowserServices& services, const ConnectionItem& connection,
                         const BrowserAreas& areas, QWidget* parent)
    : QWidget(parent), m_areas(areas), m_state(new BrowserState(services, connection, this)) {
  setAccessibleName(connection.name);
  setAcceptDrops(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The toolbar keeps a reference to the areas, so it gets the member copy and not the parameter,
  // which may end with the constructor call.
  m_toolbar = new BrowserToolbar(*m_state, m_areas, this);
  m_pathBar = new PathBar(*m_state, this);
  m_status = m_pathBar->statusLabel();
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Sunken);
  m_banner = new ErrorBanner(this);
  // Dismissing clears the error in the state instead of hiding the banner here; the banner follows
  // errorChanged through updateBanner().
  m_banner->setOnDismiss([this] { m_state->setError(std::nullopt); });
  m_content = new QStackedWidget(this);
  m_table = new FileTableView(*m_state, m_content);
  // A bucket's name serves as the path to navigate to. The picker and the table stay in the stack
  // for the browser's lifetime, unlike the other presentations.
  m_picker = new BucketPickerView(
      connection.id, [this](const QString& bucket) { m_state->navigate(bucket, true); }, m_content);
  m_content->addWidget(m_table);
  m_content->addWidget(m_picker);

  layout->addWidget(m_toolbar);
  layout->addWidget(m_pathBar);
  layout->addWidget(divider);
  layout->addWidget(m_banner);
  layout->addWidget(m_content, 1);

  connect(m_table, &FileTableView::contextMenuRequested, this, &BrowserView::contextMenuRequested);
  connect(m_table, &FileTableView::filesDropped, this, &BrowserView::uploadDropped);
  connect(m_table, &FileTableView::previewKeyPressed, this, [this] {
    if (m_areas.has(ItemActionsAreaRule::kId)) Q_EMIT previewRequested(m_state->selectedEntries());
  });
  connect(m_toolbar, &BrowserToolbar::uploadTriggered, this, [this] {
    if (m_areas.has(ItemActionsAreaRule::kId)) Q_EMIT uploadRequested();
  });
  connect(m_toolbar, &BrowserToolbar::downloadTriggered, this, [this] {
    if (m_areas.has(ItemActionsAreaRule::kId)) Q_EMIT downloadRequested(m_state->selectedEntries());
  });

  // An error and a refusal to list buckets show in different places, the banner and the content,
  // so both are worked out again.
  connect(m_state, &BrowserState::errorChanged, this, [this] {
    updateBanner();
    updateContent();
  });
  connect(m_state, &BrowserState::pathChanged, this, &BrowserView::updateContent);
  connect(m_state, &BrowserState::viewChanged, this, &BrowserView::updateContent);
  connect(&m_state->sheets(), &BrowserSheets::changed, this, &BrowserView::updateSheets);
  // resizeEvent() uses this pointer unchecked, so it has to be set before the view can be resized.
  m_dropHighlight = new DropHighlight(this);
  connect(m_state, &BrowserState::dropTargetedChanged, this, [this] {
    m_dropHighlight->setGeometry(rect());
    m_dropHighlight->setVisible(m_state->dropTargeted());
    // Widgets added later, such as the inspector's splitter, stack above the highlight, so it is
    // raised again at each change.
    m_dropHighlight->raise();
  });
  // Switching the inspector off may raise this signal a second time; the condition is false by
  // then, so it stops there.
  connect(m_state, &BrowserState::inspectorChanged, this, [this] {
    // Without an info panel attached there is no column to show.
    if (m_state->showInspector() && !findChild<QSplitter*>(QStringLiteral("inspectorSplitter")))
      m_state->setShowInspector(false);
  });
  // The subtitle is read from the state on demand, so a changed listing or view is announced for
  // the window to read it again.
  for (auto signal : {&BrowserState::listingChanged, &BrowserState::viewChanged})
    connect(m_state, signal, this, &BrowserView::titleChanged);
  // The connections above only report later changes; the starting state has to be drawn by hand.
  updateBanner();
  updateContent();
  // An area may call setInspector() here, which needs the content already in the layout.
  m_areas.attachTo(*this);
  m_built = true;
}

BrowserView::~BrowserView() = default;

// Puts a splitter in the content's place and moves the content into it. The content must still sit
// directly in the column, for its index there decides where the splitter goes.
void BrowserView::setInspector(QWidget* panel) {
  auto* column = static_cast<QBoxLayout*>(layout());
  const int at = column->indexOf(m_content);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  // The inspectorChanged handler looks this name up to learn whether a panel is attached; the two
  // must match.
  splitter->setObjectName(QStringLiteral("inspectorSplitter"));
  splitter->setChildrenCollapsible(false);
  column->removeWidget(m_content);
  splitter->addWidget(m_content);
  splitter->addWidget(panel);
  panel->setMinimumWidth(260);
  panel->setMaximumWidth(420);
  // Extra width goes to the content when the window grows; the panel keeps its own.
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  // At a width of 1000 this asks for 700 and 300. At 400 the content still asks for 200, and the
  // splitter scales both to the room it has.
  splitter->setSizes({qMax(200, width() - 300), 300});
  column->insertWidget(at, splitter, 1);
}

QWidget* BrowserView::contentView() const {
  const QWidget* shown = m_content->currentWidget();
  // The picker is never returned: while it shows, callers get the list table.
  return shown == m_mode && m_mode ? m_mode : m_table;
}
QToolBar* BrowserView::toolbar() const { return m_toolbar; }
QString BrowserView::title() const { return m_state->connection().name; }
QString BrowserView::subtitle() const { return m_state->subtitle(); }

void BrowserView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Called on every show event, not just the first; a browser built but not yet shown has not been
  // started from here.
  m_state->start();
}

// ---- content, banner and status ---------------------------------------------------------------

void BrowserView::updateContent() {
  QWidget* const before = m_content->currentWidget();
  showContent();
  // A presentation that comes into view takes the keyboard (not at the browser's start).
  QWidget* const shown = m_content->currentWidget();
  // Moving between folders in the same presentation leaves the focus where it was, for instance in
  // the filter field. A replaced presentation is not freed yet, so the new one can't have its
  // address and pass for unchanged.
  if (m_built && shown != before && shown != m_picker) shown->setFocus(Qt::OtherFocusReason);
}

void BrowserView::showContent() {
  // The bucket picker while the keys can't list buckets; else the presentation of the view mode.
  if (m_state->folder().bucketsDenied()) {
    // The picker becomes current before the old presentation leaves the stack, so the stack
    // doesn't have to choose a page itself.
    m_content->setCurrentWidget(m_picker);
    dropMode();
    return;
  }
  const ViewMode mode = m_state->viewMode();
  if (mode == ViewMode::List) {
    m_content->setCurrentWidget(m_table);
    dropMode();
    return;
  }
  // A presentation of the same mode is kept, so a change of path doesn't reset it.
  if (!m_mode || m_modeShown != int(mode)) {
    dropMode();
    m_mode = makeMode(mode);
    m_modeShown = int(mode);
    m_content->addWidget(m_mode);
  }
  m_content->setCurrentWidget(m_mode);
}

void BrowserView::dropMode() {
  // A presentation left goes with its click anchor and its column listings: it starts fresh
  // when it comes back. Later, for it may be handling the event that changed the content.
  if (!m_mode) return;
  m_content->removeWidget(m_mode);
  // The widget lives on until the event loop deletes it; without these two lines it would keep
  // answering the state and the file model until then. Only connections with the widget itself as
  // receiver are cut.
  m_state->disconnect(m_mode);
  m_state->files().disconnect(m_mode);
  // Leaving the stack neither hides nor deletes a widget, so both are done here.
  m_mode->hide();
  m_mode->deleteLater();
  // Cleared at once, so contentView() and showContent() can't pick up the widget awaiting
  // deletion.
  m_mode = nullptr;
  m_modeShown = -1;
}

QWidget* BrowserView::makeMode(ViewMode mode) {
  // The selection is read when the key is pressed, not when the presentation is made.
  const auto preview = [this] {
    if (m_areas.has(ItemActionsAreaRule::kId)) Q_EMIT previewRequested(m_state->selectedEntries());
  };
  switch (mode) {
    case ViewMode::Icons: {
      auto* grid = new IconGridView(*m_state, m_content);
      connect(grid, &IconGridView::contextMenuRequested, this, &BrowserView::contextMenuRequested);
      connect(grid, &IconGridView::filesDropped, this, &BrowserView::uploadDropped);
      connect(grid, &IconGridView::previewKeyPressed, this, preview);
      return grid;
    }
    case ViewMode::Gallery: {
      auto* gallery = new GalleryView(*m_state, m_content);
      connect(gallery, &GalleryView::contextMenuRequested, this,
              &BrowserView::contextMenuRequested);
      connect(gallery, &GalleryView::previewKeyPressed, this, preview);
      return gallery;
    }
    // Both cases go on to the columns below; showContent() deals with List before it would call
    // this.
    case ViewMode::Columns:
    case ViewMode::List:
      break;
  }
  auto* columns = new ColumnsView(*m_state, m_content);
  connect(columns, &ColumnsView::contextMenuRequested, this, &BrowserView::contextMenuRequested);
  connect(columns, &ColumnsView::filesDropped, this, &BrowserView::uploadDropped);
  connect(columns, &ColumnsView::previewKeyPressed, this, preview);
  return columns;
}

void BrowserView::updateBanner() {
  // Denied bucket listing is already answered by the picker, so its error is not shown as well.
  const bool show = m_state->error() && !m_state->folder().bucketsDenied();
  m_banner->setVisible(show);
  if (show) m_banner->setMessage(*m_state->error());
}

void BrowserView::updateStatus() {}

// ---- drops of local files on the whole browser -----------------------------------------------

void BrowserView::dragEnterEvent(QDragEnterEvent* event) {
  // Files from other programs, whatever text comes with them; never browser items.
  if (!dropFiles(*event).isEmpty() && acceptFilesAsCopy(*event)) {
    m_state->setDropTargeted(true);
    return;
  }
  event->ignore();
}

void BrowserView::dragLeaveEvent(QDragLeaveEvent* event) {
  m_state->setDropTargeted(false);
  QWidget::dragLeaveEvent(event);
}

void BrowserView::dropEvent(QDropEvent* event) {
  // No leave event follows a drop, so the highlight is cleared here, before any of the exits
  // below.
  m_state->setDropTargeted(false);
  const QList<QUrl> files = dropFiles(*event);
  if (files.isEmpty() || !acceptFilesAsCopy(*event)) return event->ignore();
  // A drop that no child view took belongs to the folder shown.
  uploadDropped(files, m_state->path());
}

void BrowserView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The highlight is outside the layout, so its size has to be followed by hand.
  m_dropHighlight->setGeometry(rect());
}

// Drops on the table, the icon grid, the columns and the browser itself meet here, so the item
// actions are checked for in one place.
void BrowserView::uploadDropped(const QList<QUrl>& files, const QString& folder) {
  if (m_areas.has(ItemActionsAreaRule::kId))
    Q_EMIT filesDropped(files, folder);
  else
    m_state->upload(files);
}

}  // namespace vfsapp
