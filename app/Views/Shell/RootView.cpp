/*
 * Keeps one window's content in step with the shared AppState. Changes in the engine, session and
 * connections arrive as signals, and the show methods read the current state again rather than
 * trust what a signal carries. showDetail picks the page of the stack and ends in showTitle, while
 * openEditor is the one way in to the editor sheet. A list of views in order of use, shared by the
 * windows, lets front() name the single view that answers a command sent to the whole application.
 */
#include "Views/Shell/RootView.h"

#include <QApplication>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "App/AppState.h"
#include "Appearance/AppIconOption.h"
#include "Platform/Notifications.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Browser/PathBar.h"
#include "Views/Editor/ConnectionEditorView.h"
// JobsView.h holds guarded pointers to its sheets, which need their full types.
#include "Views/Jobs/HistorySheet.h"
#include "Views/Jobs/JobEditorSheet.h"
#include "Views/Jobs/PlanSheet.h"
#include "Views/Jobs/JobsView.h"
#include "Views/Sidebar/SidebarView.h"
#include "Views/Transfers/TransfersView.h"
#include "Views/Widgets/ErrorBanner.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

namespace {

QWidget* makePlaceholder(QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("placeholder"));
  auto* column = new QVBoxLayout(w);
  column->addStretch(1);
  auto* image = new QLabel(w);
  image->setAlignment(Qt::AlignCenter);
  image->setPixmap(Glyphs::icon(QStringLiteral("externaldrive"),
                                Style::text(w->palette(), Style::Tone::Tertiary))
                       .pixmap(QSize(48, 48), w->devicePixelRatioF()));
  column->addWidget(image);
  auto* title = new QLabel(QStringLiteral("Choose a connection"), w);
  title->setObjectName(QStringLiteral("placeholderTitle"));
  title->setAlignment(Qt::AlignCenter);
  QFont f = title->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.3);
  title->setFont(f);
  column->addWidget(title);
  column->addStretch(1);
  return w;
}

// The root views in the order their windows were last used (opened or activated), latest last.
QList<QPointer<RootView>>& usedOrder() {
  // Guarded pointers, because closing a window deletes its view without taking it off this list.
  static QList<QPointer<RootView>> order;
  return order;
}

void markUsed(RootView* view) {
  QList<QPointer<RootView>>& order = usedOrder();
  // Removes the view's earlier place along with deleted views, so a live view is listed once: with
  // A, B, C in the list, using A again gives B, C, A.
  order.removeIf([view](const QPointer<RootView>& v) { return !v || v == view; });
  order.append(view);
}

}  // namespace

RootView* RootView::front() {
  QList<QPointer<RootView>>& order = usedOrder();
  order.removeIf([](const QPointer<RootView>& v) { return !v; });
  // The active window may hold no root view, a dialog for example; the search then goes on to the
  // visible view used last.
  if (const QWidget* active = QApplication::activeWindow())
    for (RootView* v : order)
      if (v->window() == active) return v;
  for (auto it = order.crbegin(); it != order.crend(); ++it)
    if ((*it)->isVisible()) return *it;
  return nullptr;
}

void RootView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // ActivationChange comes both on gaining and on losing activation; only the gain counts as use.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) markUsed(this);
}

RootView::RootView(AppState& state, Thumbnails& thumbnails, DiskScans& diskScans,
                   BrowserAreas areas, QWidget* parent)
    : QWidget(parent),
      m_state(state),
      m_thumbnails(thumbnails),
      m_diskScans(diskScans),
      m_areas(std::move(areas)) {
  // A new view counts as used at once, so front() can find it before its window is first
  // activated.
  markUsed(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_split = new QSplitter(Qt::Horizontal, this);
  m_split->setChildrenCollapsible(false);
  layout->addWidget(m_split);

  m_sidebar = new SidebarView(state.sidebar(), state.connections(), state.connectionsService(),
                              state.transfers(), state.session(), m_split);
  m_sidebar->setAreas(m_areas);
  m_sidebar->setMinimumWidth(200);
  m_split->addWidget(m_sidebar);

  auto* detailArea = new QWidget(m_split);
  auto* column = new QVBoxLayout(detailArea);
  column->setContentsMargins(0, 0, 0, 0);  // the banners keep their own insets
  column->setSpacing(0);
  m_engineBanner = new ErrorBanner(detailArea);
  m_engineBanner->setObjectName(QStringLiteral("engineBanner"));
  // Starting again does nothing while a child runs.
  m_engineBanner->setOnDismiss([this] { m_state.engine().start(); });
  m_errorBanner = new ErrorBanner(detailArea);
  m_errorBanner->setObjectName(QStringLiteral("sharedErrorBanner"));
  // Clears the error in the session, not just in this view, since each window's showError reads
  // that same value.
  m_errorBanner->setOnDismiss([this] { m_state.session().setError(std::nullopt); });
  m_stack = new QStackedWidget(detailArea);
  m_stack->setObjectName(QStringLiteral("detail"));
  m_placeholder = makePlaceholder(m_stack);
  m_stack->addWidget(m_placeholder);
  column->addWidget(m_engineBanner);
  column->addWidget(m_errorBanner);
  column->addWidget(m_stack, 1);
  m_split->addWidget(detailArea);
  m_split->setStretchFactor(1, 1);
  // The two widths add up to the 900 pixels MainWindow sets as its minimum; the stretch factor
  // above gives extra width to the detail.
  m_split->setSizes({230, 670});
  setTabOrder(m_sidebar, m_stack);

  connect(m_sidebar, &SidebarView::editRequested, this, &RootView::openEditor);
  // Items dragged over a connection row: the browser's status line tells what works instead.
  connect(m_sidebar, &SidebarView::itemDragHint, this, [this](const QString& text) {
    // The hint is dropped while no browser is open, as on the jobs and transfers pages.
    if (auto* bar = m_browser ? m_browser->findChild<PathBar*>() : nullptr) bar->showHint(text);
  });
  connect(&m_state.engine(), &Engine::statusChanged, this, &RootView::showStatus);
  connect(&m_state.session(), &SessionStore::errorChanged, this, &RootView::showError);
  connect(&m_state.connections(), &ConnectionsStore::connectionsChanged, this,
          &RootView::showDetail);
  connect(&m_state.session(), &SessionStore::selectionChanged, this, &RootView::showDetail);
  // A prefill present before this view existed isn't taken until it changes.
  connect(&m_state.session(), &SessionStore::prefillChanged, this, &RootView::takePrefill);
  // Posted once for the whole application: one window opens the editor.
  connect(&m_state.notifications(), &Notifications::newConnection, this, [this] {
    // The views of all open windows hear the post; without this test each would open an editor.
    if (front() == this) openEditor(EditorTarget::newConnection());
  });

  // The signals report only later changes, so the present state is shown once here, after the
  // widgets these methods use exist.
  showStatus();
  showError();
  showDetail();
}

QWidget* RootView::detail() const { return m_stack->currentWidget(); }

void RootView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_shownOnce) return;
  m_shownOnce = true;
  AppIconOption::current().apply();
}

void RootView::showStatus() {
  const Engine::Status& status = m_state.engine().status();
  // The banner shows for a failed engine only; in other states its text is still updated, but out
  // of sight.
  m_engineBanner->setVisible(status.kind == Engine::Status::Failed);
  m_engineBanner->setMessage(status.text);
}

void RootView::showError() {
  m_errorBanner->setVisible(m_state.session().error().has_value());
  m_errorBanner->setMessage(m_state.session().error().value_or(QString()));
}

// Chooses the page from the selection and the connection records, and is safe to repeat: pages
// that still fit are reused. A selected connection whose record is gone leaves `item` empty, so
// the placeholder shows.
void RootView::showDetail() {
  const auto& selection = m_state.session().selection();
  QWidget* show = m_placeholder;
  std::optional<ConnectionItem> item;
  if (selection && selection->kind == SidebarItem::Kind::Connection)
    item = m_state.connections().connection(selection->connectionId);
  // One browser per selected connection: another connection gets a fresh browser, a new record
  // of the same connection keeps it.
  if (m_browser && (!item || item->id != m_browserId)) {
    // Going from connection A to the jobs also leaves `item` empty, so A's browser is dropped and
    // returning to A builds a new one.
    m_stack->removeWidget(m_browser);
    // Deleted later, as this may run inside a call that began in the browser; the pointer is
    // cleared now so that the code below sees no browser.
    m_browser->deleteLater();
    m_browser = nullptr;
    m_browserId.clear();
  }
  if (selection && selection->kind == SidebarItem::Kind::Jobs) {
    // Made on first use and then kept in the stack, unlike the browser, so leaving the page
    // doesn't discard it.
    if (!m_jobs) {
      m_jobs = new JobsView(m_state.jobs(), m_state.jobsService(), m_state.connections(),
                            m_state.transfers(), m_state.scheduler(), m_state.engine(), m_stack);
      m_stack->addWidget(m_jobs);
    }
    show = m_jobs;
  } else if (selection && selection->kind == SidebarItem::Kind::Transfers) {
    if (!m_transfers) {
      m_transfers = new TransfersView(m_state.transfersService(), m_state.connections(), m_stack);
      m_stack->addWidget(m_transfers);
    }
    show = m_transfers;
  } else if (item) {
    if (!m_browser) {
      const BrowserServices services{m_state.engine(), m_state.session(),
                                     m_state.browserTransfers(), m_thumbnails, m_diskScans};
      m_browser = new BrowserView(services, *item, m_areas, m_stack);
      m_browserId = item->id;
      connect(m_browser, &BrowserView::titleChanged, this, &RootView::showTitle);
      m_stack->addWidget(m_browser);
    }
    show = m_browser;
  }
  m_stack->setCurrentWidget(show);
  // Comes after the page switch because showTitle looks at the stack's current widget.
  showTitle();
}

// A browser titled "Work" with the subtitle "photos" gives "Work — photos"; with no subtitle the
// title stands alone.
void RootView::showTitle() {
  QString title = QStringLiteral("VantrelFS");
  if (m_browser && m_stack->currentWidget() == m_browser) {
    title = m_browser->title();
    if (const QString subtitle = m_browser->subtitle(); !subtitle.isEmpty())
      title += QStringLiteral(" \u2014 ") + subtitle;
  }
  window()->setWindowTitle(title);
}

void RootView::takePrefill() {
  const auto& prefill = m_state.session().prefill();
  if (!prefill) return;
  // Copied first, because clearing the session's prefill on the next line may empty what `prefill`
  // refers to.
  const ConnectionPrefill taken = *prefill;
  // Cleared before the editor opens, so that one window takes the prefill: the other views, and a
  // repeated call of this method, find it empty and return.
  m_state.session().setPrefill(std::nullopt);
  openEditor(EditorTarget::prefilled(taken));
}

void RootView::openEditor(const EditorTarget& target) {
  if (m_editor) {
    // The same target again brings the open editor forward and keeps what was typed in it.
    if (m_editing && *m_editing == target) {
      m_editor->raise();
      return;
    }
    QPointer<ConnectionEditorView> old = m_editor;
    // Forgotten before it closes, so the old editor's closed handler no longer matches m_editor
    // and can't reset the target of the new one.
    m_editor = nullptr;
    old->close();
  }
  m_editing = target;
  auto* editor = new ConnectionEditorView(m_state.editorServices(), target, window());
  m_editor = editor;
  connect(editor, &ConnectionEditorView::closed, this, [this, editor] {
    // Only the current editor resets the fields; a replaced one just deletes itself.
    if (m_editor == editor) {
      m_editor = nullptr;
      m_editing.reset();
    }
    editor->deleteLater();
  });
  editor->open();
}

}  // namespace vfsapp
