/*
 * Shows where the browser is as a row of clickable crumbs, with a busy bar, a status line and a
 * button that adds up the folder's size. A change of path rebuilds the crumbs; changes of the
 * listing, loading, view or rows refresh the status. CrumbRow shares out the width, and
 * CrumbButton shortens its title when painting, so its size hints go on measuring the whole title.
 * Drops on crumbs are caught by PathBar's event filter, which reads the target folder from a
 * property on the button and leaves the move to the browser state.
 */
#include "Views/Browser/PathBar.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

#include "Actions/ItemTransfer.h"
#include "Browser/BrowserState.h"
#include "Views/Sidebar/LookIconPainter.h"
#include "Views/Widgets/Glyphs.h"

namespace vfsapp {

namespace {

// Holds a crumb's target path; eventFilter() takes a button for a crumb when this property is set,
// even to an empty path.
const char* kPathProperty = "vantrelfsPath";
constexpr int kSpacing = 2;

// The connection's name and the crumbs with their chevrons, side by side. It asks for the room of
// every title whole and, given less, takes it from the buttons before the last one (the folder
// shown), widest first, down to their first letter and "…"; only then is the last one cut.
class CrumbRow : public QWidget {
 public:
  using QWidget::QWidget;

  // The row's buttons and chevrons, left to right (children of the row).
  void setItems(QList<QWidget*> items) {
    m_items = std::move(items);
    for (QWidget* w : m_items) w->show();
    // The layout is told of the new hints, and the items are placed at once as well, since no
    // resize event comes if the row keeps its size.
    updateGeometry();
    place();
  }
  QSize sizeHint() const override { return measure(false); }
  QSize minimumSizeHint() const override { return measure(true); }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  static bool isButton(const QWidget* w) { return qobject_cast<const QToolButton*>(w); }
  // The least width an item can be given: buttons can shrink to their minimum hint, chevrons keep
  // their full width.
  static int least(const QWidget* w) {
    return isButton(w) ? w->minimumSizeHint().width() : w->sizeHint().width();
  }

  QSize measure(bool smallest) const {
    // Five items have four gaps, so 8 in all; the qMax keeps an empty row at 0 instead of a
    // negative width.
    int width = kSpacing * qMax(0, int(m_items.size()) - 1), height = 0;
    for (const QWidget* w : m_items) {
      width += smallest ? least(w) : w->sizeHint().width();
      height = qMax(height, w->sizeHint().height());
    }
    return {width, height};
  }

  // Each item's width for the row's width (see above).
  QList<int> widths() const {
    // Starts from the full widths and shrinks them only if their sum is too large. Say buttons of
    // 100 and 60, a last one of 80 and two chevrons of 10: with 8 for the gaps that is 268. In a
    // row of 240 the cap becomes 72, so 100 shrinks to 72 while 60 and 80 stay.
    QList<int> out;
    int used = kSpacing * qMax(0, int(m_items.size()) - 1), last = -1, widest = 0;
    for (int i = 0; i < m_items.size(); ++i) {
      out << m_items[i]->sizeHint().width();
      used += out.last();
      if (isButton(m_items[i])) last = i;
    }
    // Also the way out for a row without buttons, where nothing can shrink.
    if (used <= width() || last < 0) return out;
    // The others first: every one wider than a cap comes down to it (never below its least).
    int others = used - out[last];
    for (int i = 0; i < last; ++i)
      if (isButton(m_items[i])) widest = qMax(widest, out[i]);
    // The width of all but the last button under a given cap, chevrons and gaps included. It can't
    // fall as the cap grows, which the search below relies on.
    auto othersAt = [&](int cap) {
      int total = others;
      for (int i = 0; i < last; ++i)
        if (isButton(m_items[i])) total += qMax(least(m_items[i]), qMin(out[i], cap)) - out[i];
      return total;
    };
    // If even a cap of 0 is too wide, low ends at 0, the earlier buttons get their least widths
    // and the last one gives up the rest.
    int low = 0, high = widest;  // the largest cap that lets the whole row fit
    while (low < high) {
      // Rounded up, so that low = mid makes progress when the two bounds are neighbours; rounded
      // down, the loop would not end.
      const int mid = (low + high + 1) / 2;
      if (othersAt(mid) + out[last] <= width())
        low = mid;
      else
        high = mid - 1;
    }
    // (Measured before the others take their new widths, which othersAt reads.)
    const int othersWidth = othersAt(low);
    for (int i = 0; i < last; ++i)
      if (isButton(m_items[i])) out[i] = qMax(least(m_items[i]), qMin(out[i], low));
    // Then the folder shown, down to its own least.
    out[last] = qMax(least(m_items[last]), qMin(out[last], width() - othersWidth));
    return out;
  }

  void place() {
    const QList<int> w = widths();
    int x = 0;
    for (int i = 0; i < m_items.size(); ++i) {
      // An item is not made taller than its hint or the row, and is centred in the height.
      const int h = qMin(height(), m_items[i]->sizeHint().height());
      m_items[i]->setGeometry(x, (height() - h) / 2, w[i], h);
      x += w[i] + kSpacing;
    }
  }

  QList<QWidget*> m_items;
};

void setForeground(QWidget* w, bool primary) {
  QPalette p = w->palette();
  // Read from the parent, since the widget's own palette may carry the colour of an earlier call.
  // The widget therefore needs a parent. Both roles are set because tool buttons draw with
  // ButtonText and labels with WindowText.
  const QColor c = w->parentWidget()->palette().color(primary ? QPalette::WindowText
                                                              : QPalette::PlaceholderText);
  p.setColor(QPalette::ButtonText, c);
  p.setColor(QPalette::WindowText, c);
  w->setPalette(p);
}

}  // namespace

QSize CrumbButton::minimumSizeHint() const {
  // Room for the first letter and the ellipsis.
  const QSize whole = sizeHint();
  const QFontMetrics fm = fontMetrics();
  const int title = fm.horizontalAdvance(text());
  const int least = fm.horizontalAdvance(text().left(1) + QStringLiteral("\u2026"));
  // Swaps the title's width for the shortened one and keeps the button's margins: a hint of 70
  // with a title of 50 and a least of 18 gives 38. The qMin stops a very short title from asking
  // for more than its whole width.
  return QSize(whole.width() - title + qMin(title, least), whole.height());
}

QString CrumbButton::shownText() const {
  // Given the room it asked for, the title is whole (measures of text in whole pixels would cut
  // it by a fraction of one).
  if (width() >= sizeHint().width()) return text();
  // What the style adds around the title; the rest of the width is for text, and none is left if
  // the button is narrower than that.
  const int margins = sizeHint().width() - fontMetrics().horizontalAdvance(text());
  return fontMetrics().elidedText(text(), Qt::ElideRight, qMax(0, width() - margins));
}

void CrumbButton::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  // Replaces the text in the style option alone; text() stays whole for the size hints and for the
  // next paint.
  option.text = shownText();
  p.drawComplexControl(QStyle::CC_ToolButton, option);
}

PathBar::PathBar(BrowserState& state, QWidget* parent)
    : QWidget(parent),
      m_state(state),
      m_icon(new QLabel(this)),
      m_root(nullptr),
      m_crumbRow(new CrumbRow(this)),
      m_progress(new QProgressBar(this)),
      m_status(new QLabel(this)),
      m_calculate(new QToolButton(this)) {
  setAccessibleName(QStringLiteral("Path"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 6, 12, 6);
  layout->setSpacing(kSpacing);
  // The connection's look (a symbol, or a bundled image such as the Garage mark), sharp on HiDPI.
  m_icon->setPixmap(
      lookIcon(state.connection().symbol(), palette().color(QPalette::PlaceholderText))
          .pixmap(16, 16));
  layout->addWidget(m_icon);
  // Made here and not in the initialiser list, because the button is a child of the crumb row,
  // which has to exist first. Its path is "/" for local browsing and empty for a connection.
  m_root = crumbButton(state.connection().name, state.isLocal() ? QStringLiteral("/") : QString(),
                       false);
  m_root->setAccessibleName(state.connection().name);
  // The row gives way before the status line does; the spacer takes what's left over.
  m_crumbRow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  layout->addWidget(m_crumbRow);
  layout->addStretch(1);
  m_progress->setRange(0, 0);
  m_progress->setFixedSize(60, 8);
  m_progress->setTextVisible(false);
  m_progress->setAccessibleName(QStringLiteral("Loading"));
  layout->addWidget(m_progress);
  QFont callout = m_status->font();
  callout.setStyleHint(QFont::SansSerif);
  m_status->setFont(callout);
  m_status->setContentsMargins(6, 0, 0, 0);
  setForeground(m_status, false);
  m_status->setAccessibleName(QStringLiteral("Status"));
  layout->addWidget(m_status);
  m_calculate->setAutoRaise(true);
  m_calculate->setCursor(Qt::PointingHandCursor);
  QPalette lp = m_calculate->palette();
  lp.setColor(QPalette::ButtonText, lp.color(QPalette::Link));
  m_calculate->setPalette(lp);
  layout->addWidget(m_calculate);
  BrowserFolder* folder = &state.folder();
  // The same slot serves both labels of the button, Calculate and Calculating.
  connect(m_calculate, &QToolButton::clicked, folder, &BrowserFolder::measureFolder);

  connect(&state, &BrowserState::pathChanged, this, &PathBar::rebuildCrumbs);
  // These signals share one signature, so a single loop can connect them.
  for (auto signal : {&BrowserFolder::listingChanged, &BrowserFolder::loadingChanged,
                      &BrowserFolder::availableChanged, &BrowserFolder::folderSizeChanged,
                      &BrowserFolder::errorChanged})
    connect(folder, signal, this, &PathBar::updateStatus);
  for (auto signal : {&BrowserState::viewChanged, &BrowserState::quickLookChanged})
    connect(&state, signal, this, &PathBar::updateStatus);
  // The status is also refreshed when rows come or go in the file list, apart from the folder's
  // own signals.
  connect(&state.files(), &QAbstractItemModel::rowsInserted, this, &PathBar::updateStatus);
  connect(&state.files(), &QAbstractItemModel::rowsRemoved, this, &PathBar::updateStatus);
  // The connections above only report later changes, so the first state is filled in by hand.
  rebuildCrumbs();
  updateStatus();
}

QToolButton* PathBar::crumbButton(const QString& title, const QString& path, bool last) {
  auto* b = new CrumbButton(m_crumbRow);
  b->setText(title);
  b->setAutoRaise(true);
  b->setAcceptDrops(true);
  b->setProperty(kPathProperty, path);
  // An empty path would give no tooltip, so the title stands in.
  b->setToolTip(path.isEmpty() ? title : path);
  b->setAccessibleName(title);
  // Drag events on the crumb go through PathBar::eventFilter() first, which needs the property set
  // above and the button's acceptDrops.
  b->installEventFilter(this);
  setForeground(b, last);
  connect(b, &QToolButton::clicked, this, [this, path] { m_state.navigate(path, true); });
  return b;
}

void PathBar::rebuildCrumbs() {
  // The row holds pointers to these widgets until setItems() replaces its list, so it must not be
  // laid out between here and the end of this method.
  for (QWidget* w : m_chevrons) delete w;
  for (QWidget* w : m_crumbs) delete w;
  m_chevrons.clear();
  m_crumbs.clear();
  const QList<Crumb> crumbs = m_state.folder().crumbs();
  // The root button outlives rebuilds and is just recoloured: it is the current place, and so
  // primary, when there are no crumbs.
  setForeground(m_root, crumbs.isEmpty());
  QList<QWidget*> items{m_root};
  for (qsizetype i = 0; i < crumbs.size(); ++i) {
    auto* chevron = new QLabel(m_crumbRow);
    chevron->setPixmap(
        Glyphs::icon(QStringLiteral("chevron.right"), palette().color(QPalette::PlaceholderText))
            .pixmap(10, 10));
    m_chevrons << chevron;
    QToolButton* b = crumbButton(crumbs[i].title, crumbs[i].path, i == crumbs.size() - 1);
    m_crumbs << b;
    items << chevron << b;
  }
  // The constructor creates m_crumbRow as a CrumbRow, which makes the cast valid.
  static_cast<CrumbRow*>(m_crumbRow)->setItems(items);
}

void PathBar::showHint(const QString& text) {
  // An empty text ends the hint and brings the browser's own status back.
  if (text == m_hint) return;
  m_hint = text;
  updateStatus();
}

void PathBar::updateStatus() {
  m_progress->setVisible(m_state.loading() || m_state.fetchingPreview());
  const QString text = m_hint.isEmpty() ? m_state.statusText() : m_hint;
  m_status->setVisible(!text.isEmpty());
  m_status->setText(text);
  const BrowserFolder& folder = m_state.folder();
  // Calculating is offered beside a real status text, not a hint, and while the folder has neither
  // an available figure nor a size yet and its buckets aren't denied.
  const bool offer = m_hint.isEmpty() && !text.isEmpty() && !folder.available() &&
                     !folder.folderSize() && !folder.bucketsDenied();
  m_calculate->setVisible(offer);
  m_calculate->setText(folder.sizing() ? QStringLiteral("Calculating\u2026")
                                       : QStringLiteral("Calculate"));
  m_calculate->setToolTip(
      folder.sizing()
          ? QStringLiteral("Stop calculating")
          : QStringLiteral("Add up the size of everything in this folder, through every level"));
  m_calculate->setAccessibleName(m_calculate->text());
}

bool PathBar::eventFilter(QObject* watched, QEvent* event) {
  auto* button = qobject_cast<QToolButton*>(watched);
  // Other watched objects, and tool buttons without a path, keep their normal handling.
  if (!button || !button->property(kPathProperty).isValid())
    return QWidget::eventFilter(watched, event);
  const QString path = button->property(kPathProperty).toString();
  switch (event->type()) {
    case QEvent::DragEnter: {
      auto* e = static_cast<QDragEnterEvent*>(event);
      const auto text = dropMoveText(*e);
      // The move is checked against this crumb's folder before the drag is accepted; an impossible
      // one is refused on entry. Returning true keeps the button from handling the event itself.
      if (text && m_state.movablePaths({*text}, path))
        e->acceptProposedAction();
      else
        e->ignore();
      return true;
    }
    case QEvent::DragMove: {
      auto* e = static_cast<QDragMoveEvent*>(event);
      // No second check is needed: Qt sends moves after an accepted enter, and the target is the
      // same all over the button.
      e->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      const auto text = dropMoveText(*e);
      // The text is read anew from the drop, and the event is accepted as a move only when
      // handleDrop() reports success.
      if (text && m_state.handleDrop({*text}, path)) {
        e->setDropAction(Qt::MoveAction);
        e->accept();
      } else {
        e->ignore();
      }
      return true;
    }
    default:
      return QWidget::eventFilter(watched, event);
  }
}

}  // namespace vfsapp
