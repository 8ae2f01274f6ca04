// The sidebar's menus as data: titles, order, dividers, submenus and what each item asks for.
// The widget turns an entry list into a QMenu and hands the chosen action back to the sidebar.
// Also the texts of the sidebar's confirmations.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "Browser/Area.h"
#include "Looks/SiblingApps.h"
#include "Records/ConnectionItem.h"
#include "Stores/SidebarStore.h"

namespace vfsapp {

struct MenuEntry {
  enum class Kind { Action, Divider, Submenu, Note };
  enum class Act {
    None,
    NewConnection,  // arg: the group, empty for none
    NewGroup,       // arg: the parent, empty for the top level
    SortTop,
    SortGroup,  // arg: the group
    ShowLocal,
    ShowVantrel,
    ShowDodezazAV,
    HideLocal,
    Edit,
    Duplicate,
    EditRclone,
    Rename,
    Import,
    RunArea,  // arg: the area; command: its command
    ChangeLook,
    MoveConnection,  // arg: the group, empty for none
    Delete,
    DeleteRemote,
    ToggleGroup,     // arg: the group
    EditGroup,       // arg: the group
    NewGroupInside,  // arg: the group
    MoveGroup,       // arg: the target group, empty for the top level; subject: the group
    DeleteGroup,     // arg: the group
    OpenApp,
    HideApp,
  };

  Kind kind = Kind::Action;
  QString title;
  Act act = Act::None;
  QString arg;
  QString subject;
  QString command;
  bool destructive = false;
  QList<MenuEntry> children;

  static MenuEntry action(QString title, Act act, QString arg = {}) {
    MenuEntry e;
    e.title = std::move(title);
    e.act = act;
    e.arg = std::move(arg);
    return e;
  }
  static MenuEntry divider() {
    MenuEntry e;
    e.kind = Kind::Divider;
    return e;
  }
  bool operator==(const MenuEntry&) const = default;
};

// What the menus depend on besides the row.
struct MenuContext {
  const SidebarStore* store = nullptr;
  QList<ConnectionItem> connections;
  QString rcloneConf = QStringLiteral("ok");
  bool rcloneEditing = false;
  bool vantrelInstalled = false;
  bool dodezazAVInstalled = false;
  // The application's areas: a connection's menu offers each of their commands that has a
  // sidebar title, where its area applies to the connection.
  BrowserAreas areas;
};

namespace SidebarMenus {

// The list's menu, and the tail of every row's menu.
QList<MenuEntry> sidebarMenu(const MenuContext& ctx, const std::optional<QString>& group);
// A connection row's menu: its own items, a divider, the sidebar menu of its group.
QList<MenuEntry> connectionRowMenu(const MenuContext& ctx, const ConnectionItem& item);
// Only the connection's own items.
QList<MenuEntry> connectionMenu(const MenuContext& ctx, const ConnectionItem& item);
QList<MenuEntry> groupMenu(const MenuContext& ctx, const QString& group);
QList<MenuEntry> appFolderMenu(const MenuContext& ctx, SiblingApps::App app);
// Titles of a menu, "—" for a divider, submenus as "<title> ▸ [a, b]": for tests and logs.
QStringList titles(const QList<MenuEntry>& entries);

// Texts of the sidebar's confirmations.
QString deleteGroupMessage(const SidebarStore& store, const QString& group);
QString deleteRemoteAction(const ConnectionItem& remote);
QString deleteRemoteMessage(const ConnectionItem& remote);
QString importMessage(const ConnectionItem& remote);
bool offersImportAndRemove(const ConnectionItem& remote, bool rcloneEditing);

}  // namespace SidebarMenus

}  // namespace vfsapp
