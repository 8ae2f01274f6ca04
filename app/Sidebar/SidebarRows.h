// The sidebar as one flat list of rows, built from the connections, the sidebar store and the
// sibling applications: section headers, connections, groups, sibling application folders,
// notes, the "Add a Connection" button and the two activity rows, each with its depth, inset,
// icon, colour and tooltip. The widget draws these rows and nothing else.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "Records/SidebarItem.h"
#include "Looks/SiblingApps.h"
#include "Records/ConnectionItem.h"
#include "Stores/SidebarStore.h"

namespace vfsapp {

struct SidebarRow {
  enum class Kind { Section, Connection, Group, AppFolder, Note, AddButton, Activity };
  // How the icon is tinted when `color` names no palette colour.
  enum class Tint { Accent, Secondary };

  Kind kind = Kind::Connection;
  QString key;  // the row's identity: "s:<section>", "c:<id>", "g:<name>", "app:<key>",
                // "note:rclone", …
  QString title;
  int depth = 0;
  int inset = 0;  // points from the leading edge to the row's content
  QString icon;   // a look name (a sibling folder: its desktop entry's Icon=); empty: none
  std::optional<QString> color;  // a palette name
  Tint tint = Tint::Accent;
  QString tooltip;
  bool secondary = false;  // text in the secondary style
  QString expansionKey;    // empty: not collapsible
  bool expanded = true;
  bool showsChevron = false;
  QString trailing;                      // the count or the badge; empty: none
  QString action;                        // a section header's hover action ("+ Add Group")
  std::optional<SidebarItem> selection;  // the selection tag; none: can't be selected
  QString dragText;                      // empty: can't be dragged
  std::optional<ConnectionItem> connection;
  std::optional<QString> group;   // a group row's group
  std::optional<QString> parent;  // the parent group of a tree row
  std::optional<SiblingApps::App> app;
  bool inTree = false;  // a row of the Connections tree (connection or group)

  const QString& identity() const { return key; }
  bool operator==(const SidebarRow&) const = default;
};

// What the rows are built from.
struct SidebarInputs {
  QList<ConnectionItem> connections;  // in the engine's order
  QString rcloneConf = QStringLiteral("ok");
  const SidebarStore* store = nullptr;
  bool vantrelInstalled = false;
  bool dodezazAVInstalled = false;
  QString vantrelIcon;  // the desktop entries' Icon= (a path or a theme name); empty: none
  QString dodezazAVIcon;
  qint64 activeTransfers = 0;
};

namespace SidebarRows {

QList<SidebarRow> build(const SidebarInputs& in);
// The note under the rclone.conf section when it lists no remote.
QString rcloneNote(const QString& rcloneConf);
// "1 service", "0 services", "3 Garage instances".
QString countText(qsizetype count, const QString& noun);
// What the window says while browser items dragged from the connection `from` are over `row`:
// items never drop onto a sidebar row, and over a row of another connection the user learns the
// way that works ("Copy and paste to move items between connections."); empty elsewhere.
QString itemDragHint(const SidebarRow& row, const QString& from);
// The icon name of a connection row and of a group row (what their looks may hold).
QString connectionIcon(const ConnectionItem& item, const std::optional<SidebarStore::Look>& look);
QString groupIcon(const std::optional<SidebarStore::Look>& look);

// Where a drop between rows lands: `index` is the insertion position among `rows` (0: before the
// first row, rows.size(): after the last). Only drops in reach of the Connections tree land; none
// for drops elsewhere.
struct DropTarget {
  std::optional<QString> into;
  qint64 at = 0;
  bool operator==(const DropTarget&) const = default;
};
std::optional<DropTarget> dropTarget(const QList<SidebarRow>& rows, int index,
                                     const SidebarStore& store,
                                     const QList<ConnectionItem>& connections);

}  // namespace SidebarRows

}  // namespace vfsapp
