/*
 * Shows transfers, jobs and connections as a tray menu, and turns clicks into requests to the
 * session, the services or the shared commands. rebuild gathers the state into a TrayInput,
 * TrayModel::build makes a plain item list of it, and fill turns that list into actions. A click
 * goes to perform with the TrayAction stored for its item. The state, commands and updater are
 * held by reference and must outlive the menu.
 */
#include "Views/Shell/TrayMenu.h"

#include <QDateTime>

#include "App/AppState.h"
#include "Looks/BundledIcon.h"
#include "Platform/Updater.h"
#include "Views/Shell/Commands.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"

namespace vfsapp {

namespace {

// Prefers a bundled image and falls back to the glyph of the same name.
QIcon connectionIcon(const QString& symbol) {
  // Drawn twice the menu's 14-pixel height, so it stays sharp on high-density screens.
  if (const std::optional<QImage> image = BundledIcon::image(symbol, 28)) {
    QPixmap pixmap = QPixmap::fromImage(*image);
    pixmap.setDevicePixelRatio(2.0);
    return QIcon(pixmap);
  }
  return Glyphs::icon(symbol);
}

}  // namespace

TrayMenu::TrayMenu(AppState& state, Commands& commands, Updater& updater, QWidget* parent)
    : QMenu(parent), m_state(state), m_commands(commands), m_updater(updater) {
  setAccessibleName(QStringLiteral("VantrelFS"));
  connect(this, &QMenu::aboutToShow, this, &TrayMenu::rebuild);
  // Store changes can come often, so a closed menu ignores them; aboutToShow brings it up to date
  // before it opens.
  auto whileOpen = [this] {
    if (isVisible()) rebuild();
  };
  connect(&state.transfers(), &TransfersStore::changed, this, whileOpen);
  connect(&state.jobs(), &JobsStore::changed, this, whileOpen);
  connect(&state.connections(), &ConnectionsStore::connectionsChanged, this, whileOpen);
  connect(&updater, &Updater::canCheckForUpdatesChanged, this, &TrayMenu::rebuild);
  // Fills the menu at once, so find() has actions to search before the first opening.
  rebuild();
}

void TrayMenu::rebuild() {
  TrayInput input;
  input.transfers = m_state.transfers().records();
  input.jobs = m_state.jobs().records();
  input.connections = m_state.connections().records();
  input.updatesConfigured = m_updater.isConfigured();
  input.canCheckForUpdates = m_updater.canCheckForUpdates();
  input.now = QDateTime::currentDateTime();
  QList<TrayItem> items = TrayModel::build(input);
  // An equal list keeps the present actions, so an open menu isn't torn down for nothing. The
  // second test lets the first fill through, when m_items is still empty.
  if (items == m_items && !actions().isEmpty()) return;
  m_items = std::move(items);
  // Deletes the menu's own actions, so a pointer from openWindow() or checkForUpdates() mustn't be
  // kept across a rebuild.
  clear();
  fill(this, m_items);
}

void TrayMenu::fill(QMenu* menu, const QList<TrayItem>& items) {
  for (const TrayItem& item : items) {
    switch (item.type) {
      case TrayItem::Type::Separator:
        menu->addSeparator();
        break;
      case TrayItem::Type::Header: {
        QAction* header = menu->addAction(menuText(item.text));
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        header->setEnabled(false);
        break;
      }
      case TrayItem::Type::Text:
        menu->addAction(menuText(item.text))->setEnabled(false);
        break;
      case TrayItem::Type::Submenu: {
        QMenu* sub = menu->addMenu(menuText(item.text));
        // Submenu items are filled by the same code and connect to this object too, so their
        // clicks also reach perform.
        fill(sub, item.children);
        break;
      }
      case TrayItem::Type::Action: {
        QAction* action = menu->addAction(menuText(item.text));
        if (!item.icon.isEmpty()) action->setIcon(connectionIcon(item.icon));
        action->setEnabled(item.enabled);
        if (!item.shortcut.isEmpty()) action->setShortcut(item.shortcut);
        // The action is captured by value, as a later rebuild replaces m_items and the items in
        // it.
        connect(action, &QAction::triggered, this, [this, act = item.action] { perform(act); });
        break;
      }
    }
  }
}

// Where a window is needed, it is requested before the session changes or the command runs, so
// that a RootView can be there to respond.
void TrayMenu::perform(const TrayAction& action) {
  using Kind = TrayAction::Kind;
  switch (action.kind) {
    case Kind::None:
      break;
    case Kind::ShowTransfers:
      Q_EMIT openWindowRequested();
      m_state.session().setSelection(SidebarItem::transfers());
      break;
    case Kind::ShowJobs:
      Q_EMIT openWindowRequested();
      m_state.session().setSelection(SidebarItem::jobs());
      break;
    case Kind::OpenConnection: {
      Q_EMIT openWindowRequested();
      // Selected before the request is set, so RootView can put up this connection's browser
      // first.
      m_state.session().setSelection(SidebarItem::connection(action.id));
      BrowserRequest request;
      request.connection = action.id;
      m_state.session().setBrowserRequest(request);
      break;
    }
    case Kind::RunJob:
      // The job is looked up by id at the time of the click; if it was removed since the menu was
      // built, nothing runs.
      for (const Job& job : m_state.jobs().records())
        if (job.id == action.id) return m_state.jobsService().run(job);
      break;
    case Kind::PauseAll:
      m_state.transfersService().pauseAll();
      break;
    case Kind::ResumeAll:
      m_state.transfersService().resumeAll();
      break;
    case Kind::OpenMain:
      Q_EMIT openWindowRequested();
      break;
    case Kind::NewConnection:
      Q_EMIT openWindowRequested();
      // RootView opens the editor only in the view that front() returns, which must be visible or
      // in the active window.
      m_commands.newConnection->trigger();
      break;
    case Kind::Settings:
      // Triggering the shared action takes the same route as the window menus.
      m_commands.settings->trigger();
      break;
    case Kind::CheckForUpdates:
      m_updater.checkForUpdates();
      break;
    case Kind::Quit:
      m_commands.quit->trigger();
      break;
  }
}

// Searches the top level only, not the submenus, and returns null if no text matches. The text
// goes through menuText because fill stored it that way.
QAction* TrayMenu::find(const QString& text) const {
  for (QAction* a : actions())
    if (a->text() == menuText(text)) return a;
  return nullptr;
}

// These lookups depend on the exact item text, so a changed wording in the model makes them return
// null.
QAction* TrayMenu::openWindow() const { return find(QStringLiteral("Open VantrelFS")); }
QAction* TrayMenu::checkForUpdates() const { return find(QStringLiteral("Check for Updates…")); }

bool TrayMenu::needsAttention(const AppState& state) {
  return TrayModel::needsAttention(state.transfers().records(), state.jobs().records());
}

// An orange warning triangle asks for attention; otherwise the icon is a blue drive.
QIcon TrayMenu::icon(bool attention) {
  return attention
             ? Glyphs::icon(QStringLiteral("exclamationmark.triangle.fill"), QColor(255, 149, 0))
             : Glyphs::icon(QStringLiteral("externaldrive.connected.to.line.below"),
                            QColor(0x3A, 0x7B, 0xD5));
}

}  // namespace vfsapp
