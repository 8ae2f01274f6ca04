/*
 * Composes the sidebar's context menus as lists of entries, and the wording of its confirmations,
 * from the store, the connection and the context flags. The row menus put their own entries first
 * and end with sidebarMenu, which adds the commands that concern the whole list or the row's
 * group. Nothing is carried out here: an entry names an act and carries its operands in arg,
 * subject and command. The functions only read the store, so a menu reflects the state at the time
 * of the call.
 */
#include "Sidebar/SidebarMenus.h"

#include "Platform/PlatformWords.h"

namespace vfsapp::SidebarMenus {

namespace {

using Act = MenuEntry::Act;

bool any(const QList<ConnectionItem>& list, const QString& source) {
  for (const ConnectionItem& c : list)
    if (c.source == source) return true;
  return false;
}

// A missing usedBy counts as an empty list, so the callers below treat it as a remote that no
// other remote uses.
QStringList users(const ConnectionItem& remote) { return remote.usedBy.value_or(QStringList()); }

}  // namespace

QList<MenuEntry> sidebarMenu(const MenuContext& ctx, const std::optional<QString>& group) {
  const SidebarStore& store = *ctx.store;
  QList<MenuEntry> out;
  out << MenuEntry::action(QStringLiteral("New Connection…"), Act::NewConnection,
                           group.value_or(QString()));
  out << MenuEntry::action(QStringLiteral("New Group…"), Act::NewGroup, group.value_or(QString()));
  // Sorting is offered from two children up, since fewer have no order to change. The top level
  // and the group are tested separately, so one, both or neither entry can appear.
  const bool sortTop = store.children(std::nullopt, ctx.connections).size() >= 2;
  const bool sortInner = group && store.children(*group, ctx.connections).size() >= 2;
  if (sortTop || sortInner) {
    out << MenuEntry::divider();
    if (sortTop)
      out << MenuEntry::action(QStringLiteral("Sort Connections and Groups by Name"), Act::SortTop);
    if (sortInner)
      out << MenuEntry::action(QStringLiteral("Sort \u201C%1\u201D by Name").arg(*group),
                               Act::SortGroup, *group);
  }
  // These entries are gathered apart so that the divider is added only when at least one of them
  // follows it.
  QList<MenuEntry> show;
  if (!store.showLocal())
    show << MenuEntry::action(QStringLiteral("Show ") + PlatformWords::word("This Mac"),
                              Act::ShowLocal);
  if (!store.showVantrel() && ctx.vantrelInstalled)
    show << MenuEntry::action(QStringLiteral("Show Vantrel"), Act::ShowVantrel);
  // Being installed isn't enough here: without a "dodezazav" connection the sidebar has no such
  // folder to show, so the entry would have no visible effect.
  if (!store.showDodezazAV() && ctx.dodezazAVInstalled &&
      any(ctx.connections, QStringLiteral("dodezazav")))
    show << MenuEntry::action(QStringLiteral("Show DodezazAV"), Act::ShowDodezazAV);
  if (!show.isEmpty()) out << MenuEntry::divider() << show;
  return out;
}

// The source decides which blocks apply, and saved and rclone exclude each other, so a menu gets
// at most one edit block and one delete entry. Connections of other sources get only the area
// commands, plus Hide for the local one.
QList<MenuEntry> connectionMenu(const MenuContext& ctx, const ConnectionItem& item) {
  const SidebarStore& store = *ctx.store;
  const QString& s = item.source;
  const bool saved = s == QLatin1String("vantrelfs"), rclone = s == QLatin1String("rclone");
  const bool editable = item.editable.value_or(false);
  QList<MenuEntry> out;
  if (s == QLatin1String("local"))
    out << MenuEntry::action(QStringLiteral("Hide ") + PlatformWords::word("This Mac"),
                             Act::HideLocal);
  if (saved) {
    out << MenuEntry::action(QStringLiteral("Edit…"), Act::Edit);
    out << MenuEntry::action(QStringLiteral("Duplicate…"), Act::Duplicate);
  }
  if (rclone && editable) {
    out << MenuEntry::action(QStringLiteral("Edit…"), Act::EditRclone);
    out << MenuEntry::action(QStringLiteral("Rename…"), Act::Rename);
  }
  // Importing doesn't require the remote to be editable, so this entry can stand directly above
  // the note that explains why editing is unavailable.
  if (rclone && item.supported && ctx.rcloneConf == QLatin1String("ok"))
    out << MenuEntry::action(QStringLiteral("Import into VantrelFS…"), Act::Import);
  if (rclone && !editable) {
    MenuEntry note;
    note.kind = MenuEntry::Kind::Note;
    // Encryption is tested first because it explains the state whatever the setting says. With
    // editing switched on, the reason lies in this one remote, and only otherwise does the note
    // point to Settings.
    if (ctx.rcloneConf == QLatin1String("encrypted"))
      note.title = QStringLiteral("rclone.conf is encrypted: use `rclone config`");
    else if (ctx.rcloneEditing)
      note.title = QStringLiteral("Edit this remote with `rclone config`");
    else
      note.title = QStringLiteral("Editing rclone.conf is off (Settings)");
    out << note;
  }
  for (const Area* area : ctx.areas.all()) {
    if (!area->appliesTo(item, std::nullopt)) continue;
    for (const AreaCommand& command : area->commands()) {
      // An area command without a sidebar title is left out of this menu.
      if (command.sidebarTitle.isEmpty()) continue;
      MenuEntry e = MenuEntry::action(command.sidebarTitle, Act::RunArea, area->id());
      // MenuEntry::action has no parameter for the command, so it is added here; arg alone would
      // name only the area.
      e.command = command.id;
      out << e;
    }
  }
  if (rclone || saved)
    out << MenuEntry::action(QStringLiteral("Change Icon & Color…"), Act::ChangeLook);
  if (saved) {
    const bool inGroup = store.groupOf().contains(item.id);
    const QString current = store.groupOf().value(item.id);
    MenuEntry sub;
    sub.kind = MenuEntry::Kind::Submenu;
    sub.title = QStringLiteral("Move to Group");
    // The current group is left out, as moving there changes nothing. For a connection in Work
    // with groups Work and Home, the submenu holds Home, a divider and No Group; for an ungrouped
    // connection with no groups at all it stays empty and isn't added.
    for (const QString& g : store.groupsInTreeOrder(ctx.connections))
      if (!inGroup || g != current)
        sub.children << MenuEntry::action(store.groupPath(g), Act::MoveConnection, g);
    if (inGroup)
      sub.children << MenuEntry::divider()
                   << MenuEntry::action(QStringLiteral("No Group"), Act::MoveConnection);
    if (!sub.children.isEmpty()) out << sub;
    MenuEntry del = MenuEntry::action(QStringLiteral("Delete…"), Act::Delete);
    del.destructive = true;
    out << MenuEntry::divider() << del;
  }
  if (rclone && editable) {
    MenuEntry del = MenuEntry::action(QStringLiteral("Delete…"), Act::DeleteRemote);
    del.destructive = true;
    out << MenuEntry::divider() << del;
  }
  // Every entry acts on this connection, the submenus' entries ("Move to Group ▸ <group>") too.
  for (MenuEntry& e : out) {
    // Runs after the last entry is appended, since an entry added later would have no subject. It
    // reaches one level of children, which is as deep as the menus built here go.
    e.subject = item.id;
    for (MenuEntry& child : e.children) child.subject = item.id;
  }
  return out;
}

QList<MenuEntry> connectionRowMenu(const MenuContext& ctx, const ConnectionItem& item) {
  QList<MenuEntry> out = connectionMenu(ctx, item);
  const auto group = ctx.store->groupOf().contains(item.id)
                         ? std::optional(ctx.store->groupOf().value(item.id))
                         : std::nullopt;
  // The sidebar part is added after connectionMenu has set the subjects, so its entries keep an
  // empty subject and name their group in arg.
  out << MenuEntry::divider() << sidebarMenu(ctx, group);
  return out;
}

QList<MenuEntry> groupMenu(const MenuContext& ctx, const QString& group) {
  const SidebarStore& store = *ctx.store;
  QList<MenuEntry> out;
  const bool expanded = store.isExpanded(QStringLiteral("g:") + group);
  out << MenuEntry::action(
      expanded ? QStringLiteral("Collapse Group") : QStringLiteral("Expand Group"),
      Act::ToggleGroup, group);
  out << MenuEntry::action(QStringLiteral("Edit Group…"), Act::EditGroup, group);
  out << MenuEntry::action(QStringLiteral("New Group Inside…"), Act::NewGroupInside, group);
  const bool hasParent = store.groupParents().contains(group);
  const QString parent = store.groupParents().value(group);
  MenuEntry sub;
  sub.kind = MenuEntry::Kind::Submenu;
  sub.title = QStringLiteral("Move to Group");
  for (const QString& t : store.groupsInTreeOrder(ctx.connections)) {
    // Skips the group itself, its present parent, where a move would change nothing, and its
    // descendants, where a move would make a loop. With A containing B and B containing C, the
    // menu of B offers none of the three.
    if (t == group || (hasParent && t == parent) || store.ancestors(t).contains(group)) continue;
    MenuEntry e = MenuEntry::action(store.groupPath(t), Act::MoveGroup, t);
    // For MoveGroup, arg holds the target, so the group being moved has to travel in subject.
    e.subject = group;
    sub.children << e;
  }
  if (hasParent) {
    // The empty arg means the top level. A group without a parent is already there, so it doesn't
    // get this entry.
    MenuEntry top = MenuEntry::action(QStringLiteral("Top Level"), Act::MoveGroup);
    top.subject = group;
    sub.children << MenuEntry::divider() << top;
  }
  if (!sub.children.isEmpty()) out << sub;
  MenuEntry del = MenuEntry::action(QStringLiteral("Delete Group…"), Act::DeleteGroup, group);
  del.destructive = true;
  out << del << MenuEntry::divider() << sidebarMenu(ctx, group);
  return out;
}

QList<MenuEntry> appFolderMenu(const MenuContext& ctx, SiblingApps::App app) {
  QList<MenuEntry> out;
  const QString name = SiblingApps::displayName(app);
  out << MenuEntry::action(QStringLiteral("Open ") + name, Act::OpenApp, SiblingApps::key(app));
  out << MenuEntry::action(QStringLiteral("Hide ") + name, Act::HideApp, SiblingApps::key(app));
  // An application folder belongs to no group, so New Connection and New Group get an empty arg
  // and only the top level can be sorted.
  out << MenuEntry::divider() << sidebarMenu(ctx, std::nullopt);
  return out;
}

// Recurses into submenus, so a divider inside one is written out as well, as in "Move to Group ▸
// [Home, —, No Group]".
QStringList titles(const QList<MenuEntry>& entries) {
  QStringList out;
  for (const MenuEntry& e : entries) {
    if (e.kind == MenuEntry::Kind::Divider)
      out << QStringLiteral("—");
    else if (e.kind == MenuEntry::Kind::Submenu)
      out << e.title + QStringLiteral(" \u25B8 [") + titles(e.children).join(QStringLiteral(", ")) +
                 QLatin1Char(']');
    else
      out << e.title;
  }
  return out;
}

QString deleteGroupMessage(const SidebarStore& store, const QString& group) {
  if (store.groupParents().contains(group))
    return QStringLiteral("What's in it moves into %1. No connections are removed.")
        .arg(store.groupParents().value(group));
  return QStringLiteral("What's in it moves out of the group. No connections are removed.");
}

QString deleteRemoteAction(const ConnectionItem& remote) {
  const QStringList u = users(remote);
  if (u.isEmpty()) return QStringLiteral("Delete Remote");
  // The extra one is the remote itself: with two remotes using it, the button reads "Delete 3
  // Remotes".
  return QStringLiteral("Delete %1 Remotes").arg(u.size() + 1);
}

QString deleteRemoteMessage(const ConnectionItem& remote) {
  const QStringList u = users(remote);
  if (u.isEmpty())
    return QStringLiteral(
        "The rclone command loses this remote too. Nothing on the server is touched.");
  // Verb and pronoun follow the number of users: "a uses … so it is deleted", but "a, b use … so
  // they are deleted".
  const bool one = u.size() == 1;
  return u.join(QStringLiteral(", ")) + QLatin1Char(' ') +
         (one ? QStringLiteral("uses") : QStringLiteral("use")) +
         QStringLiteral(" this remote and would stop working, so ") +
         (one ? QStringLiteral("it is") : QStringLiteral("they are")) +
         QStringLiteral(" deleted with it. Nothing on the server is touched.");
}

QString importMessage(const ConnectionItem& remote) {
  const QStringList u = users(remote);
  const QString keyring = PlatformWords::word("Keychain");
  // A remote that others use stays in rclone.conf, and the text names them. The keyring's word is
  // filled in before the names are joined on, so a "%1" within a remote's name is left as it is.
  if (!u.isEmpty())
    return QStringLiteral(
               "Copies the remote into a VantrelFS connection, with its passwords and keys in the "
               "%1. It stays in "
               "rclone.conf because ")
               .arg(keyring) +
           u.join(QStringLiteral(", ")) + QStringLiteral(" uses it.");
  return QStringLiteral(
             "Copies the remote into a VantrelFS connection, with its passwords and keys in the %1 "
             "instead of rclone.conf.")
      .arg(keyring);
}

bool offersImportAndRemove(const ConnectionItem& remote, bool rcloneEditing) {
  // Removing the remote after the import needs both permission to edit rclone.conf and no other
  // remote that depends on it.
  return users(remote).isEmpty() && rcloneEditing;
}

}  // namespace vfsapp::SidebarMenus
