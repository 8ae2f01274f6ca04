/*
 * Flattens the sidebar's state into one list of rows, and turns a drop between two of those rows
 * back into a place in the store's tree. build works section by section and adds a section's
 * content only when its header is expanded; for the user's own connections it recurses through
 * treeRows, which puts a group before its children. The rows carry key, parent and inTree, and
 * dropTarget depends on these and on the order of the list. Rows and store must therefore describe
 * the same state when a drop is resolved.
 */
#include "Sidebar/SidebarRows.h"

#include <QHash>

#include "Looks/SidebarLook.h"
#include "Helpers/Formats.h"
#include "Platform/PlatformWords.h"

namespace vfsapp::SidebarRows {

namespace {

// The indentation of one tree level, in the unit of SidebarRow::inset.
constexpr int kStep = 18;

QList<ConnectionItem> bySource(const QList<ConnectionItem>& all, const QString& source) {
  QList<ConnectionItem> out;
  for (const ConnectionItem& c : all)
    if (c.source == source) out.append(c);
  return out;
}

// One key serves as the row's identity and as the name under which the store remembers whether the
// section is open, so changing it loses the remembered state.
SidebarRow section(const QString& key, const QString& title, const SidebarStore& store) {
  SidebarRow r;
  r.kind = SidebarRow::Kind::Section;
  r.key = key;
  r.title = title;
  r.expansionKey = key;
  r.expanded = store.isExpanded(key);
  return r;
}

SidebarRow connectionRow(const ConnectionItem& item, int depth, const SidebarStore& store) {
  SidebarRow r;
  r.kind = SidebarRow::Kind::Connection;
  r.key = QStringLiteral("c:") + item.id;
  r.title = item.name;
  r.depth = depth;
  // Any nested connection gets one step more than its depth: depth 0 gives 0, depth 1 gives 36 and
  // depth 2 gives 54. A group at depth 1 is inset by only 18, so connections stand further in than
  // groups of the same level.
  r.inset = depth * kStep + (depth > 0 ? kStep : 0);
  const auto look =
      store.looks().contains(item.id) ? std::optional(store.looks().value(item.id)) : std::nullopt;
  r.icon = connectionIcon(item, look);
  // The connection's own color wins; otherwise the color is inherited through its group, with
  // nullopt passed for a connection that has none.
  r.color = look && look->color
                ? look->color
                : store.inheritedColor(store.groupOf().contains(item.id)
                                           ? std::optional(store.groupOf().value(item.id))
                                           : std::nullopt);
  r.tint = SidebarRow::Tint::Accent;
  // The detail text takes precedence even for an unsupported connection, which is then marked only
  // by the secondary style.
  if (item.detail)
    r.tooltip = *item.detail;
  else if (item.supported)
    r.tooltip = item.backend;
  else
    r.tooltip = item.backend + QStringLiteral(" isn't available in VantrelFS");
  r.secondary = !item.supported;
  r.selection = SidebarItem::connection(item.id);
  // Only the user's own connections can be dragged; for other sources dragText stays empty.
  if (item.source == QLatin1String("vantrelfs")) r.dragText = QStringLiteral("conn:") + item.id;
  r.connection = item;
  return r;
}

// Appends the children of one parent in store order, going down into expanded groups. The seen set
// is shared by the whole recursion and out is only appended to, so the result is a depth-first
// list.
void treeRows(const SidebarInputs& in, const QHash<QString, ConnectionItem>& byId,
              const std::optional<QString>& parent, int depth, QSet<QString>& seen,
              QList<SidebarRow>& out) {
  const SidebarStore& store = *in.store;
  for (const SidebarStore::Item& child : store.children(parent, in.connections)) {
    if (child.kind == SidebarStore::Item::Kind::Group) {
      const QString& g = child.name;
      // A group is emitted once at most. This also ends the recursion if the stored parents form a
      // loop, which would otherwise never return.
      if (seen.contains(g)) continue;
      seen.insert(g);
      SidebarRow r;
      r.kind = SidebarRow::Kind::Group;
      r.key = child.id();
      r.title = g;
      r.depth = depth;
      r.inset = depth * kStep;
      const auto look = store.groupLooks().contains(g) ? std::optional(store.groupLooks().value(g))
                                                       : std::nullopt;
      r.icon = groupIcon(look);
      r.color = look && look->color
                    ? look->color
                    : store.inheritedColor(store.groupParents().contains(g)
                                               ? std::optional(store.groupParents().value(g))
                                               : std::nullopt);
      r.tint = SidebarRow::Tint::Secondary;
      r.expansionKey = child.id();
      r.expanded = store.isExpanded(child.id());
      r.showsChevron = true;
      r.tooltip = r.expanded ? QStringLiteral("Collapse") : QStringLiteral("Expand");
      // Counted from the connections and not from emitted rows, so a collapsed group shows its
      // number too.
      r.trailing = QString::number(store.connections(g, in.connections).size());
      r.dragText = QStringLiteral("group:") + g;
      r.group = g;
      r.parent = parent;
      r.inTree = true;
      out.append(r);
      // The children of a collapsed group aren't visited and have no rows. Those of an open one
      // follow their group directly, which dropTarget relies on.
      if (r.expanded) treeRows(in, byId, g, depth + 1, seen, out);
    } else if (byId.contains(child.name)) {
      // The store may still name a connection that isn't in the current list; the lookup above
      // skips it, so it gets no row.
      SidebarRow r = connectionRow(byId.value(child.name), depth, store);
      r.parent = parent;
      r.inTree = true;
      out.append(r);
    }
  }
}

}  // namespace

QString rcloneNote(const QString& rcloneConf) {
  if (rcloneConf == QLatin1String("missing")) return QStringLiteral("No rclone.conf found.");
  if (rcloneConf == QLatin1String("encrypted"))
    return QStringLiteral("rclone.conf is encrypted; VantrelFS can't read it.");
  if (rcloneConf == QLatin1String("ok")) return QStringLiteral("No remotes in rclone.conf.");
  // Any other state is returned unchanged and becomes the text of the note itself.
  return rcloneConf;
}

// The plural is formed by adding an "s", so only nouns with a regular plural fit.
QString countText(qsizetype count, const QString& noun) {
  return Fmt::counted(count, noun, noun + QLatin1Char('s'), QLocale::c());
}

// The hint is for dragging items onto another connection; `from` is the id of the connection they
// come from, and that row gives an empty text, as do rows of other kinds.
QString itemDragHint(const SidebarRow& row, const QString& from) {
  if (row.kind != SidebarRow::Kind::Connection || !row.connection || row.connection->id == from)
    return {};
  return QStringLiteral("Copy and paste to move items between connections.");
}

// A stored icon is used only in a form recognized here; anything else falls back to the
// connection's own symbol without changing the store.
QString connectionIcon(const ConnectionItem& item, const std::optional<SidebarStore::Look>& look) {
  if (look && look->icon) {
    const QString& i = *look->icon;
    if (SidebarLook::icons().contains(i) || i.startsWith(QLatin1String("image:")) ||
        i.startsWith(QLatin1String("bundle:")))
      return i;
  }
  return item.symbol();
}

// Accepts "folder", images and the listed symbols. A "bundle:" icon, valid for a connection, ends
// up as "folder" here.
QString groupIcon(const std::optional<SidebarStore::Look>& look) {
  if (look && look->icon) {
    const QString& i = *look->icon;
    if (i == QLatin1String("folder") || i.startsWith(QLatin1String("image:")) ||
        SidebarLook::icons().contains(i))
      return i;
  }
  return QStringLiteral("folder");
}

QList<SidebarRow> build(const SidebarInputs& in) {
  const SidebarStore& store = *in.store;
  QList<SidebarRow> out;

  // This Computer: the local row and the sibling applications' folders.
  std::optional<ConnectionItem> local;
  // The first local connection is taken; further ones would get no row.
  for (const ConnectionItem& c : in.connections)
    if (c.source == QLatin1String("local")) {
      local = c;
      break;
    }
  const bool showsLocal = store.showLocal() && local;
  const QList<ConnectionItem> vantrelItems = bySource(in.connections, QStringLiteral("vantrel"));
  const QList<ConnectionItem> dodezazItems = bySource(in.connections, QStringLiteral("dodezazav"));
  const bool showsVantrel = store.showVantrel() && in.vantrelInstalled;
  const bool showsDodezaz =
      store.showDodezazAV() && in.dodezazAVInstalled && !dodezazItems.isEmpty();
  // With nothing to show, the header is left out too, unlike the other three sections, whose
  // headers are always present.
  if (showsLocal || showsVantrel || showsDodezaz) {
    SidebarRow header =
        section(QStringLiteral("s:thismac"), PlatformWords::word("This Mac"), store);
    out.append(header);
    if (header.expanded) {
      if (showsLocal) out.append(connectionRow(*local, 0, store));
      const auto folder = [&](SiblingApps::App app, const QList<ConnectionItem>& items) {
        SidebarRow r;
        r.kind = SidebarRow::Kind::AppFolder;
        r.key = QStringLiteral("app:") + SiblingApps::key(app);
        r.title = SiblingApps::displayName(app);
        // The expansion state is stored under the bare application key, while the row's own key
        // has the "app:" prefix. The two aren't interchangeable.
        r.expansionKey = SiblingApps::key(app);
        r.expanded = store.isExpanded(r.expansionKey);
        // An empty folder keeps its row and its count but gets no chevron, as opening it would
        // reveal nothing.
        r.showsChevron = !items.isEmpty();
        r.trailing = countText(items.size(), SiblingApps::noun(app));
        r.app = app;
        r.icon = app == SiblingApps::App::Vantrel ? in.vantrelIcon : in.dodezazAVIcon;
        out.append(r);
        if (r.expanded)
          for (const ConnectionItem& c : items) out.append(connectionRow(c, 1, store));
      };
      if (showsVantrel) folder(SiblingApps::App::Vantrel, vantrelItems);
      if (showsDodezaz) folder(SiblingApps::App::DodezazAV, dodezazItems);
    }
  }

  // Connections: the tree of the user's own connections.
  SidebarRow connections =
      section(QStringLiteral("s:connections"), QStringLiteral("Connections"), store);
  connections.action = QStringLiteral("+ Add Group");
  out.append(connections);
  if (connections.expanded) {
    QHash<QString, ConnectionItem> byId;
    // The first connection with an id wins; a plain insert would let a later duplicate replace it.
    for (const ConnectionItem& c : in.connections)
      if (!byId.contains(c.id)) byId.insert(c.id, c);
    QSet<QString> seen;
    // Comparing the size before and after tells whether the tree produced rows. The button
    // therefore also appears when connections exist but none of them belongs to the tree.
    const qsizetype before = out.size();
    treeRows(in, byId, std::nullopt, 0, seen, out);
    if (out.size() == before) {
      SidebarRow add;
      add.kind = SidebarRow::Kind::AddButton;
      add.key = QStringLiteral("button:add");
      add.title = QStringLiteral("Add a Connection");
      add.icon = QStringLiteral("plus.circle");
      add.secondary = true;
      add.tint = SidebarRow::Tint::Secondary;
      out.append(add);
    }
  }

  // rclone.conf: its remotes, or a note that says why there are none.
  SidebarRow rclone = section(QStringLiteral("s:rclone"), QStringLiteral("rclone.conf"), store);
  out.append(rclone);
  if (rclone.expanded) {
    const QList<ConnectionItem> remotes = bySource(in.connections, QStringLiteral("rclone"));
    for (const ConnectionItem& c : remotes) out.append(connectionRow(c, 0, store));
    // The note depends on the list being empty, whatever rcloneConf says; the state only selects
    // its wording.
    if (remotes.isEmpty()) {
      SidebarRow note;
      note.kind = SidebarRow::Kind::Note;
      note.key = QStringLiteral("note:rclone");
      note.title = rcloneNote(in.rcloneConf);
      note.secondary = true;
      out.append(note);
    }
  }

  // Activity: the jobs and the transfers.
  SidebarRow activity = section(QStringLiteral("s:activity"), QStringLiteral("Activity"), store);
  out.append(activity);
  if (activity.expanded) {
    SidebarRow jobs;
    jobs.kind = SidebarRow::Kind::Activity;
    jobs.key = QStringLiteral("a:jobs");
    jobs.title = QStringLiteral("Sync Jobs");
    jobs.icon = QStringLiteral("arrow.triangle.2.circlepath");
    jobs.selection = SidebarItem::jobs();
    out.append(jobs);
    // Starts as a copy of the jobs row, so a field set on jobs above also applies here unless it
    // is overwritten.
    SidebarRow transfers = jobs;
    transfers.key = QStringLiteral("a:transfers");
    transfers.title = QStringLiteral("Transfers");
    transfers.icon = QStringLiteral("arrow.up.arrow.down");
    transfers.selection = SidebarItem::transfers();
    // With no active transfers the trailing text stays empty instead of showing 0.
    if (in.activeTransfers > 0) transfers.trailing = QString::number(in.activeTransfers);
    out.append(transfers);
  }
  return out;
}

// `index` names the gap before the row with that number, counted over the whole list. The result
// is a parent and a position among its children, or nullopt when the gap lies outside the
// Connections tree.
std::optional<DropTarget> dropTarget(const QList<SidebarRow>& rows, int index,
                                     const SidebarStore& store,
                                     const QList<ConnectionItem>& connections) {
  // The tree's rows and the position of `index` among them.
  qsizetype first = -1, last = -1;
  // `first` becomes the row after the Connections header and `last` the final tree row or Add
  // button below it. Both stay at -1 without that header.
  for (qsizetype i = 0; i < rows.size(); ++i) {
    if (rows[i].key == QLatin1String("s:connections")) first = i + 1;
    if (first >= 0 && i >= first && (rows[i].inTree || rows[i].kind == SidebarRow::Kind::AddButton))
      last = i;
  }
  if (first < 0 || index < first) return std::nullopt;
  // `end` is the gap after the last row. With the section collapsed or empty it equals `first`, so
  // only the gap right under the header accepts a drop.
  const qsizetype end = last < 0 ? first : last + 1;
  if (index > end) return std::nullopt;
  // The Add button widens the accepted range but isn't a tree row. Beside it the tree is empty, so
  // either gap leads to the end of the top level.
  QList<SidebarRow> tree;
  for (qsizetype i = first; i < end; ++i)
    if (rows[i].inTree) tree.append(rows[i]);
  const qsizetype at = index - first;
  const qsizetype n = tree.size();
  // An expanded group without children has no row to drop next to, so the gap below it means
  // inside it. This is tested first, or such a group at the end of the tree would send the drop to
  // the top level.
  if (at >= 1 && at <= n) {
    const SidebarRow& above = tree[at - 1];
    if (above.kind == SidebarRow::Kind::Group && above.expanded &&
        store.children(above.group, connections).isEmpty())
      return DropTarget{above.group, 0};
  }
  // Below the last row the drop goes to the end of the top level, even when that row lies inside a
  // group.
  if (at >= n) return DropTarget{std::nullopt, SidebarStore::kEnd};
  const SidebarRow& below = tree[at];
  qint64 position = 0;
  // The position comes from the store's list of siblings and not from the rows, because rows of
  // nested children lie between siblings and some children may have no row.
  const auto siblings = store.children(below.parent, connections);
  for (qsizetype i = 0; i < siblings.size(); ++i)
    if (siblings[i].id() == below.key) {
      position = i;
      break;
    }
  // The dropped item takes the place of the row below the gap. Take the header at 0, open group A
  // at 1, its connection x at 2 and top-level y at 3: index 2 gives A at position 0, while index 3
  // gives the top level at position 1, between A and y.
  return DropTarget{below.parent, position};
}

}  // namespace vfsapp::SidebarRows
