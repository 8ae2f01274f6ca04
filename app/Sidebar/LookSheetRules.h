// The rules of the two look sheets, without widgets: what a connection's or a group's sheet
// starts with, which parents a group may move under, how much lies inside a group, when the group
// sheet may confirm, and what saving writes into the sidebar store.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "Records/ConnectionItem.h"
#include "Stores/SidebarStore.h"

namespace vfsapp {

// What asks for the group sheet: a group to edit, or a new group in a parent (none: top level).
struct GroupPrompt {
  std::optional<QString> renaming;
  std::optional<QString> parent;
  QString id() const {
    return QStringLiteral("group:") + renaming.value_or(QStringLiteral("new")) +
           parent.value_or(QString());
  }
  bool operator==(const GroupPrompt&) const = default;
};

namespace LookSheetRules {

// The values a sheet edits (empty texts: none).
struct Values {
  QString icon;
  QString color;
  QString group;  // the connection's group, or the group's parent
};

// ---- connection sheet ----
Values connectionStart(const SidebarStore& store, const ConnectionItem& item);
// The icons offered: the connection's default first, then the pickers' symbols.
QStringList connectionIcons(const ConnectionItem& item);
// Saves the look and, when the group changed (never for rclone.conf remotes), moves it.
void saveConnection(SidebarStore& store, const ConnectionItem& item, const Values& values);
// The inherit swatch's tooltip.
QString connectionInheritHelp(const std::optional<QString>& inherited);

// ---- group sheet ----
Values groupStart(const SidebarStore& store, const GroupPrompt& prompt);
QStringList groupIcons();
// Every group in tree order, without the edited group and the groups below it.
QStringList parentsOffered(const SidebarStore& store, const GroupPrompt& prompt,
                           const QList<ConnectionItem>& connections);
// Connections and groups that lie inside the edited group (0 for a new group).
int insideCount(const SidebarStore& store, const GroupPrompt& prompt,
                const QList<ConnectionItem>& connections);
bool canConfirm(const SidebarStore& store, const GroupPrompt& prompt, const QString& name);
// Creates or renames, stores the look, moves the group under its new parent, and optionally
// takes the colours off everything inside. Nothing happens for a blank name.
void saveGroup(SidebarStore& store, const GroupPrompt& prompt, const QString& name,
               const Values& values, bool applyInside, const QList<ConnectionItem>& connections);
QString groupInheritHelp(const std::optional<QString>& inherited);

}  // namespace LookSheetRules

}  // namespace vfsapp
