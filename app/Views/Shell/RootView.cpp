#include "Views/Shell/RootView.h"

#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QVBoxLayout>

#include "App/AppState.h"
#include "Platform/Notifications.h"
#include "Views/Widgets/ErrorBanner.h"
#include "Views/Widgets/Glyphs.h"

namespace vfsapp {

RootView::RootView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* split = new QSplitter(Qt::Horizontal, this);
  layout->addWidget(split);

  m_sidebar = new QListWidget(split);
  m_sidebar->setObjectName(QStringLiteral("sidebar"));
  m_sidebar->setMinimumWidth(200);
  split->addWidget(m_sidebar);

  auto* detailArea = new QWidget(split);
  auto* column = new QVBoxLayout(detailArea);
  column->setContentsMargins(0, 0, 0, 0);  // the banners keep their own insets
  m_engineBanner = new ErrorBanner(detailArea);
  m_engineBanner->setObjectName(QStringLiteral("engineBanner"));
  // Starting again does nothing while a child runs.
  m_engineBanner->setOnDismiss([this] { m_state.engine().start(); });
  m_errorBanner = new ErrorBanner(detailArea);
  m_errorBanner->setObjectName(QStringLiteral("sharedErrorBanner"));
  m_errorBanner->setOnDismiss([this] { m_state.setError(std::nullopt); });
  m_detail = new QLabel(detailArea);
  m_detail->setObjectName(QStringLiteral("detail"));
  m_detail->setAlignment(Qt::AlignCenter);
  m_detail->setWordWrap(true);
  m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(m_engineBanner);
  column->addWidget(m_errorBanner);
  column->addWidget(m_detail, 1);
  split->addWidget(detailArea);
  split->setStretchFactor(1, 1);
  split->setSizes({220, 680});

  connect(m_sidebar, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (m_filling || !item) return;
    m_state.setSelection(SidebarItem::connection(item->data(Qt::UserRole).toString()));
  });
  connect(&m_state.engine(), &Engine::statusChanged, this, &RootView::showStatus);
  connect(&m_state, &AppState::errorChanged, this, &RootView::showError);
  connect(&m_state.connections(), &ConnectionsStore::connectionsChanged, this, &RootView::showConnections);
  connect(&m_state, &AppState::selectionChanged, this, &RootView::showConnections);
  connect(&m_state, &AppState::selectionChanged, this, &RootView::showDetail);
  connect(&m_state, &AppState::browserRequestChanged, this, &RootView::showDetail);
  connect(&m_state, &AppState::prefillChanged, this, &RootView::takePrefill);
  connect(&m_state.notifications(), &Notifications::newConnection, this, [this] { openEditor(QStringLiteral("new")); });

  showStatus();
  showError();
  showConnections();
  showDetail();
  takePrefill();
}

void RootView::showStatus() {
  const Engine::Status& status = m_state.engine().status();
  m_engineBanner->setVisible(status.kind == Engine::Status::Failed);
  m_engineBanner->setMessage(status.text);
}

void RootView::showError() {
  m_errorBanner->setVisible(m_state.error().has_value());
  m_errorBanner->setMessage(m_state.error().value_or(QString()));
}

void RootView::showConnections() {
  m_filling = true;
  m_sidebar->clear();
  for (const ConnectionItem& c : m_state.connections().records()) {
    auto* item = new QListWidgetItem(Glyphs::icon(c.symbol()), c.name, m_sidebar);
    item->setData(Qt::UserRole, c.id);
    if (m_state.selection() && m_state.selection()->isConnection(c.id)) m_sidebar->setCurrentItem(item);
  }
  m_filling = false;
}

void RootView::showDetail() {
  QStringList text;
  const auto& selection = m_state.selection();
  if (!selection) {
    text << tr("Select a connection.");
  } else if (selection->kind == SidebarItem::Kind::Connection) {
    auto c = m_state.connections().connection(selection->connectionId);
    text << (c ? c->name : selection->connectionId);
  }
  if (const auto& request = m_state.browserRequest()) {
    text << tr("Waiting for the browser of %1: %2")
                .arg(request->connection, QLatin1Char('/') + request->path.value_or(QString()));
  }
  if (!m_editorRequest.isEmpty()) text << tr("Connection editor: %1").arg(m_editorRequest);
  m_detail->setText(text.join(QLatin1Char('\n')));
}

void RootView::takePrefill() {
  const auto& prefill = m_state.prefill();
  if (!prefill) return;
  const QString name = prefill->name;
  m_state.setPrefill(std::nullopt);
  openEditor(name);
}

void RootView::openEditor(const QString& what) {
  m_editorRequest = what;
  showDetail();
}

}  // namespace vfsapp
