#include "Views/Browser/BrowserView.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "App/AppState.h"
#include "Browser/BrowserState.h"
#include "Views/Widgets/ErrorBanner.h"

namespace vfsapp {

namespace {
QList<std::function<void(BrowserView&)>>& attachments() {
  static QList<std::function<void(BrowserView&)>> list;
  return list;
}
}  // namespace

void BrowserView::addAttachment(std::function<void(BrowserView&)> attach) { attachments().append(std::move(attach)); }

BrowserView::BrowserView(AppState& state, const ConnectionItem& connection, QWidget* parent)
    : QWidget(parent), m_state(new BrowserState(state, connection, this)) {
  setAccessibleName(connection.name);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_banner = new ErrorBanner(this);
  m_banner->setOnDismiss([this] { m_state->setError(std::nullopt); });
  m_content = new QStackedWidget(this);
  auto* table = new QTableView(m_content);
  table->setModel(&m_state->files());
  table->setSelectionModel(&m_state->selectionModel());
  m_content->addWidget(table);
  m_status = new QLabel(this);
  layout->addWidget(m_banner);
  layout->addWidget(m_content, 1);
  layout->addWidget(m_status);
  connect(m_state, &BrowserState::errorChanged, this, &BrowserView::updateBanner);
  connect(m_state, &BrowserState::loaded, this, &BrowserView::updateStatus);
  updateBanner();
  for (const auto& attach : attachments()) attach(*this);
}

BrowserView::~BrowserView() = default;

void BrowserView::setInspector(QWidget* panel) {
  auto* column = layout();
  const int at = column->indexOf(m_content);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setChildrenCollapsible(false);
  column->removeWidget(m_content);
  splitter->addWidget(m_content);
  splitter->addWidget(panel);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  splitter->setSizes({width() - 300, 300});
  static_cast<QBoxLayout*>(column)->insertWidget(at, splitter, 1);
}

QAbstractItemView* BrowserView::contentView() const { return qobject_cast<QAbstractItemView*>(m_content->widget(0)); }
QToolBar* BrowserView::toolbar() const { return nullptr; }
QString BrowserView::subtitle() const { return m_state->subtitle(); }

void BrowserView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  m_state->start();
}

void BrowserView::dragEnterEvent(QDragEnterEvent* event) { QWidget::dragEnterEvent(event); }
void BrowserView::dragLeaveEvent(QDragLeaveEvent* event) { QWidget::dragLeaveEvent(event); }
void BrowserView::dropEvent(QDropEvent* event) { QWidget::dropEvent(event); }
void BrowserView::paintEvent(QPaintEvent* event) { QWidget::paintEvent(event); }

void BrowserView::updateContent() {}
void BrowserView::updateBanner() {
  const bool show = m_state->error() && !m_state->bucketsDenied();
  m_banner->setVisible(show);
  if (show) m_banner->setMessage(*m_state->error());
}
void BrowserView::updateStatus() { m_status->setText(m_state->statusText()); }
void BrowserView::updateSheets() {}
bool BrowserView::forwardOr(const char*, const QString& what) {
  placeholder(what);
  return false;
}
void BrowserView::placeholder(const QString& what) {
  QMessageBox::information(this, what, tr("%1 isn't available yet.").arg(what));
}

}  // namespace vfsapp
