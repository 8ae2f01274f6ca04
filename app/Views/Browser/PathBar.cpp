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

const char* kPathProperty = "vantrelfsPath";

void setForeground(QWidget* w, bool primary) {
  QPalette p = w->palette();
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
  return QSize(whole.width() - title + qMin(title, least), whole.height());
}

QString CrumbButton::shownText() const {
  const int margins = sizeHint().width() - fontMetrics().horizontalAdvance(text());
  return fontMetrics().elidedText(text(), Qt::ElideRight, qMax(0, width() - margins));
}

void CrumbButton::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  option.text = shownText();
  p.drawComplexControl(QStyle::CC_ToolButton, option);
}

PathBar::PathBar(BrowserState& state, QWidget* parent)
    : QWidget(parent),
      m_state(state),
      m_icon(new QLabel(this)),
      m_root(nullptr),
      m_crumbRow(new QHBoxLayout),
      m_progress(new QProgressBar(this)),
      m_status(new QLabel(this)),
      m_calculate(new QToolButton(this)) {
  setAccessibleName(QStringLiteral("Path"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 6, 12, 6);
  layout->setSpacing(2);
  // The connection's look (a symbol, or a bundled image such as the Garage mark), sharp on HiDPI.
  m_icon->setPixmap(
      lookIcon(state.connection().symbol(), palette().color(QPalette::PlaceholderText))
          .pixmap(16, 16));
  layout->addWidget(m_icon);
  m_root = crumbButton(state.connection().name, state.isLocal() ? QStringLiteral("/") : QString(),
                       false);
  m_root->setAccessibleName(state.connection().name);
  layout->addWidget(m_root);
  m_crumbRow->setSpacing(2);
  m_crumbRow->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(m_crumbRow);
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
  connect(m_calculate, &QToolButton::clicked, folder, &BrowserFolder::measureFolder);

  connect(&state, &BrowserState::pathChanged, this, &PathBar::rebuildCrumbs);
  for (auto signal : {&BrowserFolder::listingChanged, &BrowserFolder::loadingChanged,
                      &BrowserFolder::availableChanged, &BrowserFolder::folderSizeChanged,
                      &BrowserFolder::errorChanged})
    connect(folder, signal, this, &PathBar::updateStatus);
  for (auto signal : {&BrowserState::viewChanged, &BrowserState::quickLookChanged})
    connect(&state, signal, this, &PathBar::updateStatus);
  connect(&state.files(), &QAbstractItemModel::rowsInserted, this, &PathBar::updateStatus);
  connect(&state.files(), &QAbstractItemModel::rowsRemoved, this, &PathBar::updateStatus);
  rebuildCrumbs();
  updateStatus();
}

QToolButton* PathBar::crumbButton(const QString& title, const QString& path, bool last) {
  auto* b = new CrumbButton(this);
  b->setText(title);
  b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The folder shown keeps room for its name (up to 200 pixels) while the others give way.
  if (last) b->setMinimumWidth(qMin(b->sizeHint().width(), 200));
  b->setAutoRaise(true);
  b->setAcceptDrops(true);
  b->setProperty(kPathProperty, path);
  b->setToolTip(path.isEmpty() ? title : path);
  b->setAccessibleName(title);
  b->installEventFilter(this);
  setForeground(b, last);
  connect(b, &QToolButton::clicked, this, [this, path] { m_state.navigate(path, true); });
  return b;
}

void PathBar::rebuildCrumbs() {
  for (QWidget* w : m_chevrons) delete w;
  for (QWidget* w : m_crumbs) delete w;
  m_chevrons.clear();
  m_crumbs.clear();
  const QList<Crumb> crumbs = m_state.folder().crumbs();
  setForeground(m_root, crumbs.isEmpty());
  for (qsizetype i = 0; i < crumbs.size(); ++i) {
    auto* chevron = new QLabel(this);
    chevron->setPixmap(
        Glyphs::icon(QStringLiteral("chevron.right"), palette().color(QPalette::PlaceholderText))
            .pixmap(10, 10));
    m_crumbRow->addWidget(chevron);
    m_chevrons << chevron;
    QToolButton* b = crumbButton(crumbs[i].title, crumbs[i].path, i == crumbs.size() - 1);
    m_crumbRow->addWidget(b);
    m_crumbs << b;
  }
}

void PathBar::updateStatus() {
  m_progress->setVisible(m_state.loading() || m_state.fetchingPreview());
  const QString text = m_state.statusText();
  m_status->setVisible(!text.isEmpty());
  m_status->setText(text);
  const BrowserFolder& folder = m_state.folder();
  const bool offer =
      !text.isEmpty() && !folder.available() && !folder.folderSize() && !folder.bucketsDenied();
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
  if (!button || !button->property(kPathProperty).isValid())
    return QWidget::eventFilter(watched, event);
  const QString path = button->property(kPathProperty).toString();
  switch (event->type()) {
    case QEvent::DragEnter: {
      auto* e = static_cast<QDragEnterEvent*>(event);
      const auto text = dropMoveText(*e);
      if (text && m_state.movablePaths({*text}, path))
        e->acceptProposedAction();
      else
        e->ignore();
      return true;
    }
    case QEvent::DragMove: {
      auto* e = static_cast<QDragMoveEvent*>(event);
      e->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      const auto text = dropMoveText(*e);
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
