/*
 * Reads the stored look and place of a connection or group into the plain texts that a sheet
 * edits, and writes the edited texts back to the store. The start functions read, the save
 * functions write, and both treat an empty text as "nothing stored", which orNone turns back into
 * nullopt. A default icon is filled in when a sheet starts and dropped again on saving, so it
 * isn't stored as a choice. Nothing is kept between calls except in the SidebarStore passed in.
 */
#include "Sidebar/LookSheetRules.h"

#include "Looks/SidebarLook.h"

namespace vfsapp::LookSheetRules {

namespace {

std::optional<QString> orNone(const QString& s) {
  return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}

bool below(const SidebarStore& store, const QString& group, const QString& of) {
  return store.ancestors(group).contains(of);
}

}  // namespace

Values connectionStart(const SidebarStore& store, const ConnectionItem& item) {
  Values v;
  const auto look =
      store.looks().contains(item.id) ? std::optional(store.looks().value(item.id)) : std::nullopt;
  const QString icon = look && look->icon ? *look->icon : QString();
  // A stored icon that is neither a listed symbol nor an "image:" or "bundle:" reference gives way
  // to the default, and saving the sheet then removes it from the store.
  const bool kept = SidebarLook::icons().contains(icon) ||
                    icon.startsWith(QLatin1String("image:")) ||
                    icon.startsWith(QLatin1String("bundle:"));
  v.icon = kept ? icon : item.symbol();
  v.color = look && look->color ? *look->color : QString();
  // A connection without a group yields an empty text here, which Values reads as none.
  v.group = store.groupOf().value(item.id);
  return v;
}

QStringList connectionIcons(const ConnectionItem& item) {
  QStringList out{item.symbol()};
  // The default can also be one of the listed symbols, so it is skipped here to appear just once.
  for (const QString& i : SidebarLook::icons())
    if (i != item.symbol()) out << i;
  return out;
}

void saveConnection(SidebarStore& store, const ConnectionItem& item, const Values& values) {
  SidebarStore::Look look;
  look.icon = values.icon == item.symbol() ? std::nullopt : orNone(values.icon);
  look.color = orNone(values.color);
  store.setLook(item.id, look);
  // The look is stored before this return, so an rclone remote keeps its icon and color while
  // values.group is ignored.
  if (item.source == QLatin1String("rclone")) return;
  if (store.groupOf().value(item.id) != values.group) store.move(item.id, orNone(values.group));
}

QString connectionInheritHelp(const std::optional<QString>& inherited) {
  return inherited ? QStringLiteral("Same as its group (%1)").arg(*inherited)
                   : QStringLiteral("The app's color");
}

Values groupStart(const SidebarStore& store, const GroupPrompt& prompt) {
  Values v;
  v.icon = QStringLiteral("folder");
  if (prompt.renaming) {
    const QString& r = *prompt.renaming;
    const auto look =
        store.groupLooks().contains(r) ? std::optional(store.groupLooks().value(r)) : std::nullopt;
    const QString icon = look && look->icon ? *look->icon : QString();
    // Unlike a connection, a group doesn't accept a "bundle:" icon; such a value leaves "folder"
    // in place.
    if (SidebarLook::icons().contains(icon) || icon == QLatin1String("folder") ||
        icon.startsWith(QLatin1String("image:")))
      v.icon = icon;
    v.color = look && look->color ? *look->color : QString();
    v.group = store.groupParents().value(r);
  } else {
    v.group = prompt.parent.value_or(QString());
  }
  return v;
}

QStringList groupIcons() { return QStringList{QStringLiteral("folder")} + SidebarLook::icons(); }

QStringList parentsOffered(const SidebarStore& store, const GroupPrompt& prompt,
                           const QList<ConnectionItem>& connections) {
  QStringList out;
  for (const QString& g : store.groupsInTreeOrder(connections)) {
    // Moving a group under itself or one of its descendants would close a loop in the tree. A new
    // group has no descendants, so nothing is filtered for it.
    if (prompt.renaming && (g == *prompt.renaming || below(store, g, *prompt.renaming))) continue;
    out << g;
  }
  return out;
}

int insideCount(const SidebarStore& store, const GroupPrompt& prompt,
                const QList<ConnectionItem>& connections) {
  if (!prompt.renaming) return 0;
  int count = int(store.connections(*prompt.renaming, connections).size());
  for (const QString& g : store.groups())
    if (below(store, g, *prompt.renaming)) ++count;
  return count;
}

bool canConfirm(const SidebarStore& store, const GroupPrompt& prompt, const QString& name) {
  const QString t = name.trimmed();
  if (t.isEmpty()) return false;
  // The group's own name is already in groups(), so this test must come before the check for taken
  // names, or an edit that keeps the name couldn't be confirmed.
  if (prompt.renaming && t == *prompt.renaming) return true;
  return !store.groups().contains(t);
}

// Renaming or creating comes first because the later calls look the group up by its new, trimmed
// name. Only a blank name is refused here; the test for a taken name is in canConfirm.
void saveGroup(SidebarStore& store, const GroupPrompt& prompt, const QString& name,
               const Values& values, bool applyInside, const QList<ConnectionItem>& connections) {
  const QString t = name.trimmed();
  if (t.isEmpty()) return;
  if (prompt.renaming)
    store.renameGroup(*prompt.renaming, t);
  else
    store.createGroup(t, orNone(values.group));
  SidebarStore::Look look;
  look.icon = values.icon == QLatin1String("folder") ? std::nullopt : orNone(values.icon);
  look.color = orNone(values.color);
  store.setGroupLook(t, look);
  // A new group already got its parent from createGroup, so only an edited one may need to move.
  // It goes to the end of the new parent's children, or of the top level when values.group is
  // empty.
  if (prompt.renaming && store.groupParents().value(t) != values.group)
    store.drop({QStringLiteral("group:") + t}, orNone(values.group), SidebarStore::kEnd,
               connections);
  if (applyInside) store.clearColors(t);
}

QString groupInheritHelp(const std::optional<QString>& inherited) {
  return inherited ? QStringLiteral("Same as the group it's in (%1)").arg(*inherited)
                   : QStringLiteral("No color (gray)");
}

}  // namespace vfsapp::LookSheetRules
