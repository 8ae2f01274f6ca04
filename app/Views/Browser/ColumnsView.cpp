/*
 * Keeps a row of folder columns in step with the browser state's path, listing, selection and sort
 * order. Most state changes end in rebuild(), which keeps the leading columns that still fit the
 * folder chain, retires the rest and makes new ones, then has refreshParents() fill the parent
 * columns and updatePreview() settle the preview. Parent rows are arranged asynchronously, so each
 * result is checked against what its column holds when it arrives. Scrolling and the opening of a
 * chosen folder wait for the next turn of the event loop.
 */
#include "Views/Browser/ColumnsView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "Browser/Thumbnails.h"
#include "Browser/BrowserColumns.h"
#include "Browser/BrowserState.h"
#include "Browser/ColumnListings.h"
#include "Browser/ModeLayout.h"
#include "Browser/ThumbnailUpdater.h"
#include "Helpers/Formats.h"
#include "Views/Browser/ColumnList.h"
#include "Views/Browser/ModeParts.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

namespace {

// The preview column's picture; a double click opens the file.
class PreviewPicture : public QWidget {
 public:
  PreviewPicture(BrowserState& state, ThumbnailUpdater& pictures, Entry entry, QWidget* parent)
      : QWidget(parent), m_state(state), m_pictures(pictures), m_entry(std::move(entry)) {
    setObjectName(QStringLiteral("columnPreviewPicture"));
    setFixedSize(ModeLayout::kPreviewThumb, ModeLayout::kPreviewThumb);
    // Repaints when the entry's picture arrives in the file model. The widget is the connection's
    // context, so the lambda cannot run after the widget is gone.
    connect(&state.files(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex&, const QList<int>& roles) {
              if (roles.contains(m_pictures.role()) &&
                  m_state.files().at(first.row()).path == m_entry.path)
                update();
            });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QImage picture;
    // The row is looked up by path at every paint, because sorting, filtering or a reload can move
    // it. With no such row the picture stays null and drawPicture() is handed the null image.
    if (const auto row = m_state.files().rowOf(m_entry.path)) {
      m_pictures.shown(*row, devicePixelRatioF());
      picture = m_state.files().picture(*row, ModeLayout::kPreviewThumb);
    }
    m_pictures.keepOnly({m_entry.path});
    ModeParts::drawPicture(p, rect(), m_entry, picture, ModeLayout::kPreviewThumb);
  }
  void mouseDoubleClickEvent(QMouseEvent*) override { m_state.open(m_entry); }

 private:
  BrowserState& m_state;
  ThumbnailUpdater& m_pictures;
  const Entry m_entry;
};

QWidget* makePreview(BrowserState& state, ThumbnailUpdater& pictures, const Entry& entry,
                     QWidget* parent) {
  auto* column = new QWidget(parent);
  column->setObjectName(QStringLiteral("columnPreview"));
  column->setFixedWidth(ModeLayout::kPreviewWidth);
  auto* box = new QVBoxLayout(column);
  box->setContentsMargins(Style::kMargin, Style::kMargin, Style::kMargin, Style::kMargin);
  box->setSpacing(10);
  box->addWidget(new PreviewPicture(state, pictures, entry, column), 0, Qt::AlignHCenter);
  QLabel* name = plainText(Style::headlineLabel(visibleName(entry.name), column));
  name->setAlignment(Qt::AlignCenter);
  name->setWordWrap(true);
  // Room for three wrapped lines: at a line spacing of 16 the limit is 3 * 16 + 2 = 50 pixels, and
  // a longer name is cut there.
  name->setMaximumHeight(3 * name->fontMetrics().lineSpacing() + 2);
  box->addWidget(name);
  QLabel* kind = plainText(Style::secondaryLabel(kindName(entry), column));
  kind->setAlignment(Qt::AlignCenter);
  box->addWidget(kind);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(4);
  const QList<std::pair<QString, QString>> rows{
      {QStringLiteral("Size"), Fmt::bytes(entry.size)},
      {QStringLiteral("Modified"), Fmt::date(entry.modTime)}};
  for (int r = 0; r < rows.size(); ++r) {
    QLabel* label = Style::captionLabel(rows[r].first, column);
    Style::setTone(label, Style::Tone::Secondary);
    grid->addWidget(label, r, 0, Qt::AlignRight);
    QLabel* value = plainText(Style::captionLabel(rows[r].second, column));
    value->setWordWrap(false);
    grid->addWidget(value, r, 1, Qt::AlignLeft);
  }
  // The value column takes the spare width, so the captions stay as narrow as their text.
  grid->setColumnStretch(1, 1);
  box->addLayout(grid);
  box->addStretch(1);
  return column;
}

}  // namespace

ColumnsView::ColumnsView(BrowserState& state, QWidget* parent)
    : QScrollArea(parent),
      m_state(state),
      m_listings(new ColumnListings(state.services().engine, state.connectionId(), this)),
      m_pictures(new ThumbnailUpdater(state.services().thumbnails, state.connectionId(),
                                      state.files(), ModeLayout::kPreviewThumb,
                                      ThumbnailUpdater::Shape::Plain, this)),
      m_row(new QWidget),
      m_layout(new QHBoxLayout(m_row)) {
  // m_row is created without a parent and gets its owner from setWidget() below. m_layout is built
  // on it, so m_row has to stay declared before m_layout in the class.
  setObjectName(QStringLiteral("columns"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
  m_layout->addStretch(1);
  setWidget(m_row);
  // The starting path, listing and selection are noted before the signals are connected, so the
  // first change is compared with what the browser really showed.
  m_shownPath = state.path();
  if (state.listing()) m_lastListing = state.listing();
  m_lastSelection = state.selection();
  connect(&state, &BrowserState::pathChanged, this, &ColumnsView::pathChanged);
  connect(&state, &BrowserState::listingChanged, this, [this] {
    // A listing that belongs to another folder than the current path is not remembered, but the
    // columns are rebuilt either way.
    if (m_state.listing() && ModeLayout::samePath(m_state.listing()->path, m_state.path()))
      m_lastListing = m_state.listing();
    rebuild();
  });
  connect(&state, &BrowserState::loadingChanged, this, &ColumnsView::rebuild);
  connect(&state, &BrowserState::viewChanged, this, &ColumnsView::refreshParents);
  connect(&state, &BrowserState::selectionChanged, this, &ColumnsView::selectionChanged);
  connect(m_listings, &ColumnListings::listed, this, &ColumnsView::refreshParents);
  rebuild();
}

ColumnsView::~ColumnsView() = default;

QStringList ColumnsView::folders() const {
  QStringList out;
  // The columns are held by QPointer, so an entry turns null when its widget is deleted elsewhere;
  // loops over m_columns have to skip such entries.
  for (const auto& c : m_columns)
    if (c) out << c->folder();
  return out;
}

ColumnList* ColumnsView::column(const QString& folder) const {
  for (const auto& c : m_columns)
    if (c && c->folder() == folder) return c;
  return nullptr;
}

QWidget* ColumnsView::previewColumn() const { return m_preview; }

void ColumnsView::pathChanged() {
  // The folder just left keeps the listing it showed, for its column as a parent.
  if (m_lastListing && ModeLayout::samePath(m_lastListing->path, m_shownPath))
    m_listings->keep(m_shownPath, *m_lastListing);
  // The order matters: the old listing is handed over while m_shownPath still names the folder
  // just left, and before rebuild(), whose refreshParents() looks it up for the new parent column.
  m_lastListing.reset();
  m_shownPath = m_state.path();
  rebuild();
  scrollToEnd();
}

void ColumnsView::focusLastColumn() {
  if (!m_columns.isEmpty() && m_columns.last()) m_columns.last()->setFocus(Qt::OtherFocusReason);
}

// Going from the chain /, /a to /, /a, /a/b keeps the column of /, replaces the one of /a, since
// it turns from last column into parent, and adds one for /a/b.
void ColumnsView::rebuild() {
  const QStringList chain = ModeLayout::columnChain(m_state.columnRoot(), m_state.path());
  // The keyboard stays in the columns: a new last column takes it from the one it replaces.
  QWidget* focus = window()->focusWidget();
  // Read before any column is retired, because hiding the column that holds the focus would move
  // the focus away.
  const bool focused = focus && (focus == this || isAncestorOf(focus));
  // Columns whose folder or role changed go; the others stay as they are.
  QList<QPointer<ColumnList>> kept;
  for (qsizetype i = 0; i < m_columns.size(); ++i) {
    ColumnList* c = m_columns[i];
    if (!c) continue;
    const bool keep =
        i < chain.size() && chain[i] == c->folder() && c->isLast() == (i == chain.size() - 1);
    // Only an unbroken run from the left is kept: once one column fails, kept.size() falls behind
    // i and the columns after it are retired too, even if they would match.
    if (keep && kept.size() == i) {
      kept << c;
      continue;
    }
    c->retire();
  }
  for (QWidget* d : std::as_const(m_dividers)) {
    d->hide();
    d->deleteLater();
  }
  m_dividers.clear();
  m_columns = kept;
  for (qsizetype i = m_columns.size(); i < chain.size(); ++i) {
    const bool last = i == chain.size() - 1;
    // Passing no model is what makes a column the last one, see isLast(); a column can't change
    // its role later and is replaced instead.
    ListModel<Entry>* own = last ? nullptr : new ListModel<Entry>(browserColumns());
    m_columns << new ColumnList(*this, m_state, chain[i], own);
  }
  // Lay the row out again: column, divider, …, preview, end. The preview column stays in the
  // row when it stays the same.
  while (QLayoutItem* item = m_layout->takeAt(0)) delete item;
  // Deleting the layout items leaves their widgets alive, so the kept columns and the preview only
  // need to be added again.
  for (const auto& c : std::as_const(m_columns)) {
    m_layout->addWidget(c);
    c->show();
    QFrame* divider = Style::divider(m_row, Qt::Vertical);
    m_dividers << divider;
    m_layout->addWidget(divider);
  }
  if (m_preview) m_layout->addWidget(m_preview);
  m_layout->addStretch(1);
  if (!m_columns.isEmpty()) {
    setFocusProxy(m_columns.last());  // the view's keyboard is its last column's
    // The keyboard moves only if it was in the columns before, so a rebuild doesn't take it from
    // another part of the window.
    if (focused) focusLastColumn();
  }
  // All folders but the last need a listing here; the last one shows the browser's own. This comes
  // before refreshParents(), which reads the listings and their versions.
  m_listings->show(chain.mid(0, chain.size() - 1), m_state.refreshKey());
  refreshParents();
  updatePreview();
  // A reload or a new listing keeps the preview column in view.
  if (m_preview) scrollToEnd();
}

// Runs at every rebuild, view change and arriving listing, so it has to be cheap to repeat: a
// column whose source is unchanged gets no new arrangement.
void ColumnsView::refreshParents() {
  const auto& arrangement = m_state.arrangement();
  const ColumnOrder order{arrangement.showHidden(), arrangement.filter(), arrangement.sortKey(),
                          arrangement.ascending()};
  for (qsizetype i = 0; i < m_columns.size(); ++i) {
    ColumnList* c = m_columns[i];
    if (!c) continue;
    if (c->isLast()) {
      // The last column spins only while it has no listing for the current path; a reload of the
      // folder already shown leaves the spinner off.
      const bool mine =
          m_state.listing() && ModeLayout::samePath(m_state.listing()->path, m_state.path());
      c->setLoading(m_state.loading() && !mine);
      continue;
    }
    const QString child =
        i + 1 < m_columns.size() && m_columns[i + 1] ? m_columns[i + 1]->folder() : QString();
    if (!m_listings->listing(c->folder())) {
      // No listing (a new refresh key): the rows go at once.
      m_listings->dropArrangement(c->folder());
      // With the source cleared, the next listing counts as new even if its version and order
      // equal the earlier ones.
      c->setSource(std::nullopt);
      c->rows().setRecords({});
      c->setLoading(true);
      continue;
    }
    // An equal source means the rows are already made or on their way, so no second request is
    // sent.
    const ColumnList::Source source{m_listings->version(c->folder()), order};
    if (c->source() != source) {
      // The rows are made on a worker; the column keeps what it shows until they come.
      c->setSource(source);
      c->setLoading(c->rows().rowCount() == 0);
      m_listings->arrange(
          c->folder(), order, c->rows().records(), c, [this, c](ColumnListings::Arranged made) {
            // The diff fits only the rows it was computed from. The same size and data address
            // show that the column still holds that very list; otherwise the complete rows replace
            // it.
            ListModel<Entry>& rows = c->rows();
            const QList<Entry>& now = rows.records();
            if (made.base.size() == now.size() && made.base.constData() == now.constData())
              rows.apply(std::move(made.diff), std::move(made.rows));
            else
              rows.setRecords(std::move(made.rows));
            c->setLoading(false);
            // The next column now: the chain may have changed meanwhile.
            const qsizetype at = m_columns.indexOf(c);
            if (at >= 0 && at + 1 < m_columns.size() && m_columns[at + 1])
              c->markChild(m_columns[at + 1]->folder());
          });
    }
    // Also needed when the rows are unchanged, since the next column may now show a sibling
    // folder.
    c->markChild(child);
  }
}

void ColumnsView::updatePreview() {
  const auto item = ModeLayout::previewItem(m_state.selection(), m_state.listing());
  const QString path = item ? item->path : QString();
  // A preview of the same path stays as it is, so repeated rebuilds don't recreate the widget.
  if (m_preview && path == m_previewPath) return;
  if (m_preview) {
    m_layout->removeWidget(m_preview);
    m_preview->deleteLater();
    m_preview = nullptr;
  }
  m_previewPath = path;
  if (!item) return;
  m_preview = makePreview(m_state, *m_pictures, *item, m_row);
  // The row ends in a stretch, and the preview goes just before it. Two columns with their
  // dividers and the stretch make 5 items, so the preview is inserted at index 4.
  m_layout->insertWidget(m_layout->count() - 1, m_preview);
  scrollToEnd();
}

void ColumnsView::selectionChanged() {
  const QSet<QString> now = m_state.selection();
  // A signal that repeats the same selection must not open the folder again.
  const bool changed = now != m_lastSelection;
  m_lastSelection = now;
  updatePreview();
  scrollToEnd();
  // One folder chosen in the last column opens it as the next column.
  if (!changed || now.size() != 1) return;
  const QString path = *now.begin();
  for (const Entry& e : m_state.entries())
    if (e.path == path) {
      // Opening waits until the selection signal has been delivered, because navigating changes
      // the path and can replace the columns. By then another item may be selected, so the
      // selection is checked once more.
      if (e.isDir)
        QTimer::singleShot(0, this, [this, path] {
          if (m_state.selection() == QSet<QString>{path}) m_state.navigate(path, true, true);
        });
      return;
    }
}

void ColumnsView::scrollToEnd() {
  // Once the row has its new width: the last column and the preview come into view.
  QTimer::singleShot(0, this, [this] {
    // The row takes its new size first; otherwise the scroll bar's maximum would still belong to
    // the old width.
    m_row->adjustSize();
    horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
  });
}

}  // namespace vfsapp
