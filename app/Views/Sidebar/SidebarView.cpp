/*
 * Builds the sidebar column and turns clicks, keys and menu choices in its list into store
 * changes, service calls or signals for the window. The session holds the real selection:
 * showSelection copies it into the list, takeSelection copies the user's choice back, and
 * m_showing keeps the first from setting off the second. Menus travel as data: menuFor picks the
 * entries for a row, the constructor's handler builds a QMenu from them, and perform runs the
 * chosen one. Sheets and message boxes go through present, which closes the one before, so their
 * results arrive later through signals and callbacks.
 */
#include "Views/Sidebar/SidebarView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Models/SidebarModel.h"
#include "Stores/AccentStore.h"
#include "Stores/ConnectionsService.h"
#include "Stores/ConnectionsStore.h"
#include "Stores/SessionStore.h"
#include "Stores/SidebarStore.h"
#include "Stores/TransfersStore.h"
#include "Views/Sidebar/LookSheets.h"
#include "Views/Sidebar/SidebarDelegate.h"
#include "Views/Widgets/ErrorText.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/TextPrompt.h"
#include "Views/Widgets/PlainText.h"
#include "Platform/PlatformWords.h"

namespace vfsapp {

using Act = MenuEntry::Act;

// Hands over the real check for installed sibling applications; the other constructor does all the
// building.
SidebarView::SidebarView(SidebarStore& sidebar, ConnectionsStore& connections,
                         ConnectionsService& connectionsService, TransfersStore& transfers,
                         SessionStore& session, QWidget* parent)
    : SidebarView(
          sidebar, connections, connectionsService, transfers, session,
          [](SiblingApps::App app) { return SiblingApps::installed(app); }, parent) {}

// The order matters: the list takes a reference to the model, so the model is made first, and the
// selection is shown last, when both exist and the signals are connected.
SidebarView::SidebarView(SidebarStore& sidebar, ConnectionsStore& connections,
                         ConnectionsService& connectionsService, TransfersStore& transfers,
                         SessionStore& session, std::function<bool(SiblingApps::App)> installed,
                         QWidget* parent)
    : QWidget(parent),
      m_sidebar(sidebar),
      m_connections(connections),
      m_connectionsService(connectionsService),
      m_session(session) {
  setObjectName(QStringLiteral("sidebar"));
  // The check moves into the model here, so later questions about installed applications go
  // through m_model->installed, as menuContext does.
  m_model = new SidebarModel(connections, sidebar, transfers, std::move(installed), this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(2);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 0, 8, 0);
  bar->addStretch(1);
  m_newButton = new QToolButton(this);
  m_newButton->setObjectName(QStringLiteral("newConnectionButton"));
  m_newButton->setIcon(Glyphs::icon(QStringLiteral("plus")));
  m_newButton->setToolTip(QStringLiteral("New Connection"));
  m_newButton->setAccessibleName(QStringLiteral("New Connection"));
  m_newButton->setAutoRaise(true);
  bar->addWidget(m_newButton);
  column->addLayout(bar);
  m_list = new SidebarList(sidebar, connections, *m_model, this);
  column->addWidget(m_list, 1);
  // Giving the view focus lands on the list, which handles the keys.
  setFocusProxy(m_list);

  connect(m_newButton, &QToolButton::clicked, this,
          [this] { Q_EMIT editRequested(EditorTarget::newConnection()); });
  connect(m_list, &SidebarList::activated, this, &SidebarView::activate);
  connect(m_list, &SidebarList::itemDragHint, this, &SidebarView::itemDragHint);
  // The clicked row is ignored: the sheet opens with neither a group to rename nor a parent.
  connect(m_list, &SidebarList::actionClicked, this,
          [this] { openGroupSheet(std::nullopt, std::nullopt); });
  // Only rows that stand for a sibling application answer a double click.
  connect(m_list, &SidebarList::doubleClickedRow, this, [this](int row) {
    const SidebarRow& r = m_model->at(row);
    if (r.app) SiblingApps::open(*r.app);
  });
  connect(m_list, &SidebarList::menuRequested, this, [this](int row, const QPoint& at) {
    const QList<MenuEntry> entries = menuFor(row);
    QMenu menu(this);
    // A std::function rather than an auto lambda, because it calls itself for submenus of any
    // depth. Capturing by reference is enough, as exec below blocks until the menu closes and the
    // locals live that long.
    std::function<void(QMenu*, const QList<MenuEntry>&)> fill = [&](QMenu* into,
                                                                    const QList<MenuEntry>& list) {
      for (const MenuEntry& e : list) {
        switch (e.kind) {
          case MenuEntry::Kind::Divider:
            into->addSeparator();
            break;
          case MenuEntry::Kind::Note:
            // A note is an ordinary action that is disabled, so it reads as text and can't be
            // chosen.
            into->addAction(menuText(e.title))->setEnabled(false);
            break;
          case MenuEntry::Kind::Submenu:
            fill(into->addMenu(menuText(e.title)), e.children);
            break;
          case MenuEntry::Kind::Action: {
            QAction* action = into->addAction(menuText(e.title));
            if (e.destructive)
              action->setIcon(Glyphs::icon(QStringLiteral("trash"), ErrorText::color()));
            // The action keeps its own copy of the entry, so perform gets the act and arguments
            // the menu was built with.
            connect(action, &QAction::triggered, this, [this, e] { perform(e); });
            break;
          }
        }
      }
    };
    fill(&menu, entries);
    menu.exec(at);
  });
  connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &SidebarView::takeSelection);
  connect(&session, &SessionStore::selectionChanged, this, &SidebarView::showSelection);
  // The session may name a connection whose row isn't there yet, or whose row a collapsed group
  // hides. Each change of rows therefore looks for it again, and the highlight comes back with the
  // row.
  connect(m_model, &QAbstractItemModel::rowsInserted, this, &SidebarView::showSelection);
  connect(m_model, &QAbstractItemModel::rowsMoved, this, &SidebarView::showSelection);
  connect(m_model, &QAbstractItemModel::rowsRemoved, this, &SidebarView::showSelection);
  // Only the painting depends on the accent, so a repaint is enough. update has several overloads,
  // and qOverload<> picks the one without arguments.
  connect(&AccentStore::shared(), &AccentStore::choiceChanged, m_list->viewport(),
          qOverload<>(&QWidget::update));
  // The session may already have a selection, for which no signal will come.
  showSelection();
}

int SidebarView::rowOf(const QString& key) const { return m_model->rowOf(key).value_or(-1); }

std::optional<ConnectionItem> SidebarView::connection(const QString& id) const {
  return m_connections.connection(id);
}

// Menus read the areas when they are built, so a new list applies from the next menu on, and
// perform checks RunArea entries against the same list.
void SidebarView::setAreas(BrowserAreas areas) { m_areas = std::move(areas); }

// Gathered afresh for each menu, so that entries reflect the stores at that moment. The context
// points at the sidebar store rather than copying it, so it must not outlive the store.
MenuContext SidebarView::menuContext() const {
  MenuContext ctx;
  ctx.store = &m_sidebar;
  ctx.connections = m_connections.records();
  ctx.rcloneConf = m_connections.rcloneConf();
  ctx.rcloneEditing = m_connections.rcloneEditing();
  ctx.vantrelInstalled = m_model->installed(SiblingApps::App::Vantrel);
  ctx.dodezazAVInstalled = m_model->installed(SiblingApps::App::DodezazAV);
  ctx.areas = m_areas;
  return ctx;
}

// A row out of range, such as -1 for the list's empty area, gets the general menu, as do sections
// and other kinds without one of their own. The dereferences rely on each kind of row carrying its
// matching value: a connection, a group or an app.
QList<MenuEntry> SidebarView::menuFor(int row) const {
  const MenuContext ctx = menuContext();
  if (row < 0 || row >= m_model->rowCount()) return SidebarMenus::sidebarMenu(ctx, std::nullopt);
  const SidebarRow& r = m_model->at(row);
  switch (r.kind) {
    case SidebarRow::Kind::Connection:
      return SidebarMenus::connectionRowMenu(ctx, *r.connection);
    case SidebarRow::Kind::Group:
      return SidebarMenus::groupMenu(ctx, *r.group);
    case SidebarRow::Kind::AppFolder:
      return SidebarMenus::appFolderMenu(ctx, *r.app);
    default:
      return SidebarMenus::sidebarMenu(ctx, std::nullopt);
  }
}

// Makes the list show the session's selection without changing the session. A selection with no
// row clears the highlight but stays in the session.
void SidebarView::showSelection() {
  // Changing the selection model below calls takeSelection at once; the flag makes it return, so a
  // highlight set from the session isn't written back to it.
  m_showing = true;
  const auto& selection = m_session.selection();
  int found = -1;
  if (selection)
    for (int i = 0; i < m_model->rowCount(); ++i)
      if (m_model->at(i).selection == *selection) {
        found = i;
        break;
      }
  if (found >= 0) {
    const QModelIndex index = m_model->index(found, 0);
    // Moves the current row along with the selection, so the arrow keys go on from there.
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  } else {
    m_list->selectionModel()->clearSelection();
  }
  m_showing = false;
}

// The way back from list to session, for changes the user makes. Rows without a selection value
// are ignored, and an equal value isn't set again.
void SidebarView::takeSelection() {
  if (m_showing) return;
  const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
  if (selected.isEmpty()) return;  // clicking a header selects nothing and keeps the detail
  const SidebarRow& row = m_model->at(selected.first().row());
  if (row.selection && m_session.selection() != row.selection)
    m_session.setSelection(row.selection);
}

// What a click or Return does, by kind of row. The range check covers a row number that no longer
// fits the model.
void SidebarView::activate(int row) {
  if (row < 0 || row >= m_model->rowCount()) return;
  // A copy, so that the key and state stay readable while setExpanded adds or removes rows.
  const SidebarRow r = m_model->at(row);
  switch (r.kind) {
    case SidebarRow::Kind::AddButton:
      Q_EMIT editRequested(EditorTarget::newConnection());
      break;
    case SidebarRow::Kind::AppFolder:
      SiblingApps::open(*r.app);
      break;
    case SidebarRow::Kind::Section:
    case SidebarRow::Kind::Group:
      m_sidebar.setExpanded(r.expansionKey, !r.expanded);
      break;
    default:
      if (r.selection) m_session.setSelection(r.selection);
      break;
  }
}

// Shows a sheet and returns at once. The sheet deletes itself when closed, and m_sheet, a
// QPointer, then becomes null by itself, so openSheet never returns a deleted widget.
void SidebarView::present(QWidget* sheet) {
  if (m_sheet) m_sheet->close();
  m_sheet = sheet;
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  // open makes a dialog window-modal without blocking, so callers must connect to its signals
  // instead of waiting for a result.
  if (auto* dialog = qobject_cast<QDialog*>(sheet))
    dialog->open();
  else
    sheet->show();
}

// Runs `then` or `thenSecond` after the matching button is clicked; Cancel or closing the box runs
// neither. The callbacks run after the caller has returned, so they must own what they use. An
// empty `second` leaves that button out.
void SidebarView::confirm(const QString& title, const QString& message, const QString& action,
                          std::function<void()> then, const QString& second,
                          std::function<void()> thenSecond) {
  // Names as written (plain text), with the characters that change how they read shown.
  auto* box = new QMessageBox(QMessageBox::Warning, visibleName(title), visibleName(title),
                              QMessageBox::Cancel, window());
  box->setObjectName(QStringLiteral("sidebarConfirmation"));
  box->setInformativeText(message);
  plainText(box);
  box->setWindowModality(Qt::WindowModal);
  QPushButton* go = box->addButton(action, QMessageBox::DestructiveRole);
  QPushButton* other = second.isEmpty() ? nullptr : box->addButton(second, QMessageBox::AcceptRole);
  // Return never deletes: Cancel is the default of every destructive confirmation.
  box->setDefaultButton(QMessageBox::Cancel);
  // The clicked button is compared, not the result number, because QMessageBox gives no meaningful
  // number for custom buttons.
  connect(box, &QMessageBox::finished, this, [box, go, other, then, thenSecond] {
    if (box->clickedButton() == go && then) then();
    // Without the check of `other`, a missing second button would equal a null clickedButton.
    if (other && box->clickedButton() == other && thenSecond) thenSecond();
  });
  present(box);
}

// A value in `renaming` edits that group; a value in `parent` starts a new group inside it.
void SidebarView::openGroupSheet(std::optional<QString> renaming, std::optional<QString> parent) {
  present(new GroupSheet(m_sidebar, m_connections,
                         GroupPrompt{std::move(renaming), std::move(parent)}, window()));
}

void SidebarView::openLookSheet(const ConnectionItem& item) {
  present(new ConnectionLookSheet(m_sidebar, m_connections, item, window()));
}

// The act decides what the entry's fields mean: subject is the connection or group acted on, while
// arg is mostly a group, but for RunArea an area and for the app acts an application's key.
void SidebarView::perform(const MenuEntry& e) {
  SidebarStore& store = m_sidebar;
  const auto& connections = m_connections.records();
  // An empty arg stands for no group: "" becomes nullopt, "Work" stays "Work".
  const auto orNone = [](const QString& s) {
    return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
  };
  // Looked up when the entry runs, not when the menu was built. If the connection has gone
  // meanwhile, the acts that test item do nothing.
  const auto item = connection(e.subject);
  switch (e.act) {
    case Act::None:
      break;
    case Act::NewConnection:
      Q_EMIT editRequested(e.arg.isEmpty() ? EditorTarget::newConnection()
                                           : EditorTarget::newInGroup(e.arg));
      break;
    case Act::NewGroup:
      openGroupSheet(std::nullopt, orNone(e.arg));
      break;
    case Act::SortTop:
      store.sortChildren(std::nullopt, connections);
      break;
    case Act::SortGroup:
      store.sortChildren(e.arg, connections);
      break;
    case Act::ShowLocal:
      store.setShowLocal(true);
      break;
    case Act::ShowVantrel:
      store.setShowVantrel(true);
      break;
    case Act::ShowDodezazAV:
      store.setShowDodezazAV(true);
      break;
    case Act::HideLocal:
      store.setShowLocal(false);
      break;
    case Act::Edit:
      if (item) Q_EMIT editRequested(EditorTarget::edit(*item));
      break;
    case Act::Duplicate:
      if (item) Q_EMIT editRequested(EditorTarget::duplicate(*item));
      break;
    case Act::EditRclone:
      if (item) Q_EMIT editRequested(EditorTarget::editRclone(*item));
      break;
    case Act::Rename:
      if (item) {
        auto* prompt =
            new TextPrompt(QStringLiteral("Rename ") + item->name, QStringLiteral("New name"),
                           item->name, QStringLiteral("Rename"), window());
        prompt->setObjectName(QStringLiteral("renameRemotePrompt"));
        // The prompt answers after perform has returned, so the callback needs its own copy of the
        // connection.
        const ConnectionItem remote = *item;
        connect(prompt, &TextPrompt::committed, this, [this, prompt, remote](const QString& text) {
          // Closing only schedules the deletion, so the prompt can still finish emitting this
          // signal.
          prompt->close();
          m_connectionsService.renameRemote(remote, text);
        });
        present(prompt);
      }
      break;
    case Act::Import:
      if (item) {
        const ConnectionItem remote = *item;
        // The second button appears only where removing the remote is on offer; otherwise `move`
        // stays null and is tested before the comparison below.
        const bool alsoRemove =
            SidebarMenus::offersImportAndRemove(remote, m_connections.rcloneEditing());
        auto* box = new QMessageBox(
            QMessageBox::Question,
            QStringLiteral("Import \u201C%1\u201D into VantrelFS?").arg(remote.name),
            QStringLiteral("Import \u201C%1\u201D into VantrelFS?").arg(remote.name),
            QMessageBox::Cancel, window());
        box->setObjectName(QStringLiteral("sidebarConfirmation"));
        box->setInformativeText(SidebarMenus::importMessage(remote));
        plainText(box);  // a remote's name is shown as written
        box->setWindowModality(Qt::WindowModal);
        QPushButton* import = box->addButton(QStringLiteral("Import"), QMessageBox::AcceptRole);
        QPushButton* move =
            alsoRemove ? box->addButton(QStringLiteral("Import and Remove from rclone.conf"),
                                        QMessageBox::AcceptRole)
                       : nullptr;
        // Unlike in confirm, Return accepts here, and it picks the import that doesn't ask for
        // removal.
        box->setDefaultButton(import);
        connect(box, &QMessageBox::finished, this, [this, box, import, move, remote] {
          if (box->clickedButton() == import) m_connectionsService.importRemote(remote, false);
          if (move && box->clickedButton() == move) m_connectionsService.importRemote(remote, true);
        });
        present(box);
      }
      break;
    // An entry whose area isn't in m_areas, or whose connection has gone, leaves both the
    // selection and the browser request as they were.
    case Act::RunArea:
      // The connection's browser opens (the selection first, so that it is on screen to take the
      // request) and hands the command to the area that has it.
      if (const AreaRequest request{e.arg, e.command, {}}; item && m_areas.offers(request)) {
        m_session.setSelection(SidebarItem::connection(item->id));
        m_session.setBrowserRequest(BrowserRequest{item->id, std::nullopt, request});
      }
      break;
    case Act::ChangeLook:
      if (item) openLookSheet(*item);
      break;
    case Act::MoveConnection:
      store.move(e.subject, orNone(e.arg));
      break;
    case Act::Delete:
      if (item) {
        const ConnectionItem c = *item;
        confirm(QStringLiteral("Delete %1?").arg(c.name),
                QStringLiteral("Removes the connection and its saved secrets from the %1. Nothing "
                               "on the server is touched.")
                    .arg(PlatformWords::word("Keychain")),
                QStringLiteral("Delete Connection"), [this, c] { m_connectionsService.remove(c); });
      }
      break;
    case Act::DeleteRemote:
      if (item) {
        const ConnectionItem c = *item;
        // A missing usedBy list counts as empty. With one name in it cascade is true; with none,
        // or no list, it is false.
        const bool cascade = !c.usedBy.value_or(QStringList()).isEmpty();
        confirm(QStringLiteral("Delete \u201C%1\u201D from rclone.conf?").arg(c.name),
                SidebarMenus::deleteRemoteMessage(c), SidebarMenus::deleteRemoteAction(c),
                [this, c, cascade] { m_connectionsService.deleteRemote(c, cascade); });
      }
      break;
    case Act::ToggleGroup:
      // Groups keep their expansion state under the same key as their row: arg "Work" gives
      // "g:Work".
      store.setExpanded(QStringLiteral("g:") + e.arg,
                        !store.isExpanded(QStringLiteral("g:") + e.arg));
      break;
    case Act::EditGroup:
      openGroupSheet(e.arg, std::nullopt);
      break;
    case Act::NewGroupInside:
      openGroupSheet(std::nullopt, e.arg);
      break;
    case Act::MoveGroup:
      // A menu move is run as a drop, using the text a dragged group row carries: subject "EU"
      // becomes "group:EU", placed at the end of the target.
      store.drop({QStringLiteral("group:") + e.subject}, orNone(e.arg), SidebarStore::kEnd,
                 connections);
      break;
    case Act::DeleteGroup: {
      // The callback runs after perform has returned, so it keeps the name by value and reads the
      // records again when the user confirms.
      const QString group = e.arg;
      confirm(QStringLiteral("Delete group %1?").arg(group),
              SidebarMenus::deleteGroupMessage(store, group), QStringLiteral("Delete Group"),
              [this, group] { m_sidebar.deleteGroup(group, m_connections.records()); });
      break;
    }
    case Act::OpenApp:
    case Act::HideApp: {
      // Two applications are known here, so any arg that isn't the first one's key means the
      // second.
      const auto app = e.arg == SiblingApps::key(SiblingApps::App::Vantrel)
                           ? SiblingApps::App::Vantrel
                           : SiblingApps::App::DodezazAV;
      if (e.act == Act::OpenApp)
        SiblingApps::open(app);
      else if (app == SiblingApps::App::Vantrel)
        store.setShowVantrel(false);
      else
        store.setShowDodezazAV(false);
      break;
    }
  }
}

}  // namespace vfsapp
