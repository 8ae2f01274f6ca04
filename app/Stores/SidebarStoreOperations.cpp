// The operations that arrange the sidebar: groups, their nesting and order, looks, collapsed keys.
#include <QCollator>
#include <QHash>
#include <algorithm>

#include "Stores/SidebarStore.h"

namespace vfsapp {

namespace {

const QString kVantrelfs = QStringLiteral("vantrelfs");

// The platform's order for names: case-insensitive, digit runs by value.
const QCollator& collator() {
  // Built once, on the first call, and shared by every later comparison. Numeric mode puts "disk
  // 2" before "disk 10", where a plain text comparison would do the reverse.
  static const QCollator c = [] {
    QCollator k;
    k.setCaseSensitivity(Qt::CaseInsensitive);
    k.setNumericMode(true);
    return k;
  }();
  return c;
}

QString trimmed(const QString& s) { return s.trimmed(); }

// Folds "no value" and "only blanks" into one answer, so move() takes a blank group name as no
// group. " Work " gives "Work", and "  " gives nullopt.
std::optional<QString> nonEmpty(const std::optional<QString>& s) {
  if (!s) return std::nullopt;
  const QString t = trimmed(*s);
  if (t.isEmpty()) return std::nullopt;
  return t;
}

}  // namespace

// The operations below end here once their maps agree with each other. Saving comes before the
// signal, so a listener runs after the new state has gone to save().
void SidebarStore::commit() {
  save();
  Q_EMIT changed();
}

// A group has no record of its own. It exists because a connection, the list of empty groups or
// either end of a parent link names it, so removing the last mention makes it vanish from this
// list.
QStringList SidebarStore::groups() const {
  QSet<QString> all;
  for (const QString& g : m_groupOf) all.insert(g);
  for (const QString& g : m_emptyGroups) all.insert(g);
  for (auto it = m_groupParents.begin(); it != m_groupParents.end(); ++it) {
    all.insert(it.key());
    all.insert(it.value());
  }
  QStringList out(all.begin(), all.end());
  std::sort(out.begin(), out.end());  // a fixed start, so equal keys keep one order
  std::stable_sort(out.begin(), out.end(),
                   [](const QString& a, const QString& b) { return collator().compare(a, b) < 0; });
  return out;
}

// Nearest parent first, without the group itself. A group with no parent gives an empty list.
QStringList SidebarStore::ancestors(const QString& group) const {
  QStringList chain;
  auto parent = m_groupParents.constFind(group);
  while (parent != m_groupParents.constEnd()) {
    const QString& p = *parent;
    // Saved links may form a loop, and this check ends the walk. With C in A, A in B and B in A,
    // ancestors("C") gives A, B and stops when A comes up again.
    if (p == group || chain.contains(p)) break;
    chain.append(p);
    parent = m_groupParents.constFind(p);
  }
  return chain;
}

QString SidebarStore::groupPath(const QString& group) const {
  QStringList parts = ancestors(group);
  std::reverse(parts.begin(), parts.end());
  parts.append(group);
  return parts.join(QStringLiteral(" \u203A "));
}

// Collects the rows that belong here, then lays them out in two passes: first the ids of the saved
// order, then whatever that order doesn't name, connections before groups. With "g:Work" saved and
// c1 and c2 unsaved, the result is Work, c1, c2.
QList<SidebarStore::Item> SidebarStore::children(const std::optional<QString>& of,
                                                 const Connections& connections) const {
  QHash<QString, Item> pending;
  QStringList natural;
  for (const ConnectionItem& c : connections) {
    if (c.source != kVantrelfs) continue;
    auto group = m_groupOf.constFind(c.id);
    const bool here =
        of ? (group != m_groupOf.constEnd() && *group == *of) : group == m_groupOf.constEnd();
    if (!here) continue;
    const Item item = Item::connection(c.id);
    // A connection id that occurs twice gives one row, at the place of its first occurrence.
    if (!pending.contains(item.id())) natural.append(item.id());
    pending.insert(item.id(), item);
  }
  for (const QString& g : groups()) {
    auto parent = m_groupParents.constFind(g);
    const bool here = of ? (parent != m_groupParents.constEnd() && *parent == *of)
                         : parent == m_groupParents.constEnd();
    if (!here) continue;
    const Item item = Item::group(g);
    pending.insert(item.id(), item);
    natural.append(item.id());
  }
  QList<Item> out;
  // The top level's order is filed under the empty key, and a group's under its name. Each row is
  // erased from `pending` once placed, so a repeated id adds no second row, and a saved id that no
  // longer belongs here is skipped.
  for (const QString& id : m_childOrder.value(of.value_or(QString()))) {
    auto it = pending.find(id);
    if (it == pending.end()) continue;
    out.append(*it);
    pending.erase(it);
  }
  for (const QString& id : natural) {
    auto it = pending.find(id);
    if (it == pending.end()) continue;
    out.append(*it);
    pending.erase(it);
  }
  return out;
}

// Depth first, each group ahead of its subgroups: A holding B, followed by C, gives A, B, C.
QStringList SidebarStore::groupsInTreeOrder(const Connections& connections) const {
  QStringList out;
  QSet<QString> seen;  // a cycle reached from the top never loops
  std::function<void(const std::optional<QString>&)> walk =
      [&](const std::optional<QString>& parent) {
        for (const Item& item : children(parent, connections)) {
          if (item.kind != Item::Kind::Group || seen.contains(item.name)) continue;
          seen.insert(item.name);
          out.append(item.name);
          walk(item.name);
        }
      };
  walk(std::nullopt);
  return out;
}

// Takes connections at any depth below the group and keeps the order they came in. Unlike
// children(), it doesn't filter by source.
SidebarStore::Connections SidebarStore::connections(const QString& inGroup,
                                                    const Connections& connections) const {
  Connections out;
  for (const ConnectionItem& c : connections) {
    auto group = m_groupOf.constFind(c.id);
    if (group == m_groupOf.constEnd()) continue;
    if (*group == inGroup || ancestors(*group).contains(inGroup)) out.append(c);
  }
  return out;
}

// The nearest colour wins: the group's own, then its parent's, and so on outwards. A look with
// only an icon doesn't end the search.
std::optional<QString> SidebarStore::inheritedColor(const std::optional<QString>& fromGroup) const {
  if (!fromGroup) return std::nullopt;
  QStringList chain = ancestors(*fromGroup);
  chain.prepend(*fromGroup);
  for (const QString& g : chain) {
    auto look = m_groupLooks.constFind(g);
    if (look != m_groupLooks.constEnd() && look->color) return look->color;
  }
  return std::nullopt;
}

void SidebarStore::move(const QString& connectionId, const std::optional<QString>& toGroup) {
  // Read before the map changes, because the old group is needed afterwards: if this was the last
  // connection naming it, groups() would no longer find it.
  const std::optional<QString> was = m_groupOf.contains(connectionId)
                                         ? std::optional<QString>(m_groupOf.value(connectionId))
                                         : std::nullopt;
  const auto target = nonEmpty(toGroup);
  if (target)
    m_groupOf.insert(connectionId, *target);
  else
    m_groupOf.remove(connectionId);
  keepIfEmptied(was);
  commit();
}

// `at` counts rows in `order` as it was before anything is taken out, so each removal ahead of it
// shifts the target back by one. Moving a to 3 in a, b, c, d turns 3 into 2 and gives b, c, a, d,
// with a still landing in front of d.
QStringList SidebarStore::reinsert(const QStringList& moved, QStringList order, qint64 at) {
  qint64 position = at;
  for (const QString& id : moved) {
    const qsizetype found = order.indexOf(id);
    if (found < 0) continue;
    order.removeAt(found);
    if (found < position) --position;
  }
  // A position below zero means the front, and one past the end means the end.
  position = std::clamp<qint64>(position, 0, order.size());
  for (qsizetype i = 0; i < moved.size(); ++i) order.insert(qsizetype(position) + i, moved[i]);
  return order;
}

void SidebarStore::drop(const QStringList& texts, const std::optional<QString>& into, qint64 at,
                        const Connections& connections) {
  QStringList oldOrder;
  // Taken before any parent or group changes, since `at` refers to the rows as they stood when the
  // drop happened.
  for (const Item& item : children(into, connections)) oldOrder.append(item.id());
  const QStringList known = groups();
  const QStringList intoChain = into ? ancestors(*into) : QStringList();
  QStringList moved;
  for (const QString& text : texts) {
    if (text.startsWith(QLatin1String("group:"))) {
      const QString name = text.mid(6);
      if (!known.contains(name)) continue;
      // A group can't go into itself or into one of its own descendants, which would close a loop.
      // With Web inside Work, dropping Work on Web finds Work in Web's chain and skips it.
      if (into && (name == *into || intoChain.contains(name))) continue;
      if (into)
        m_groupParents.insert(name, *into);
      else
        m_groupParents.remove(name);
      moved.append(Item::group(name).id());
    } else if (text.startsWith(QLatin1String("conn:"))) {
      const QString id = text.mid(5);
      auto found = std::find_if(connections.begin(), connections.end(),
                                [&](const ConnectionItem& c) { return c.id == id; });
      if (found == connections.end() || found->source != kVantrelfs) continue;
      const std::optional<QString> was =
          m_groupOf.contains(id) ? std::optional<QString>(m_groupOf.value(id)) : std::nullopt;
      if (into)
        m_groupOf.insert(id, *into);
      else
        m_groupOf.remove(id);
      // A drop within the same group only reorders, so the old group loses nothing.
      if (was != into) keepIfEmptied(was);
      moved.append(Item::connection(id).id());
    }
  }
  if (!moved.isEmpty())
    m_childOrder.insert(into.value_or(QString()), reinsert(moved, oldOrder, at));
  commit();
}

void SidebarStore::sortChildren(const std::optional<QString>& of, const Connections& connections) {
  QHash<QString, QString> names;
  for (const ConnectionItem& c : connections)
    if (!names.contains(c.id)) names.insert(c.id, c.name);
  QList<Item> rows = children(of, connections);
  // A connection's item carries its id in `name`, so the text to sort by is looked up. A group's
  // name is used directly.
  auto key = [&](const Item& item) {
    return item.kind == Item::Kind::Group ? item.name : names.value(item.name);
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const Item& a, const Item& b) {
    return collator().compare(key(a), key(b)) < 0;
  });
  QStringList order;
  for (const Item& item : rows) order.append(item.id());
  m_childOrder.insert(of.value_or(QString()), order);
  commit();
}

void SidebarStore::createGroup(const QString& name, const std::optional<QString>& in) {
  const QString n = trimmed(name);
  const QStringList known = groups();
  if (n.isEmpty() || known.contains(n)) return;
  // Nothing else names a new group yet, so this entry is what makes groups() list it. An unknown
  // parent is ignored and the group stays at the top level.
  m_emptyGroups.append(n);
  if (in && known.contains(*in)) m_groupParents.insert(n, *in);
  commit();
}

void SidebarStore::renameGroup(const QString& name, const QString& to) {
  const QString n = trimmed(to);
  if (n.isEmpty() || n == name) return;
  for (auto it = m_groupOf.begin(); it != m_groupOf.end(); ++it)
    if (*it == name) *it = n;
  for (QString& g : m_emptyGroups)
    if (g == name) g = n;
  // Built anew because the name can be a key as well as a value, and a map's keys can't be changed
  // in place.
  QMap<QString, QString> parents;
  for (auto it = m_groupParents.begin(); it != m_groupParents.end(); ++it)
    parents.insert(it.key() == name ? n : it.key(), *it == name ? n : *it);
  m_groupParents = parents;
  if (m_childOrder.contains(name)) m_childOrder.insert(n, m_childOrder.take(name));
  // A group's own child order is filed under its bare name, but rows inside the orders and the
  // collapsed keys use the item id, so both forms have to be replaced.
  const QString oldId = Item::group(name).id(), newId = Item::group(n).id();
  for (QStringList& order : m_childOrder)
    for (QString& id : order)
      if (id == oldId) id = newId;
  if (m_groupLooks.contains(name)) m_groupLooks.insert(n, m_groupLooks.take(name));
  if (m_collapsed.remove(oldId)) m_collapsed.insert(newId);
  commit();
}

// The contents move up one level and take the group's place: with x and y in G, the parent's rows
// A, G, B become A, x, y, B. Both row lists are read first, while the maps still describe the old
// tree.
void SidebarStore::deleteGroup(const QString& name, const Connections& connections) {
  const std::optional<QString> parent = m_groupParents.contains(name)
                                            ? std::optional<QString>(m_groupParents.value(name))
                                            : std::nullopt;
  QStringList own, parentRows;
  for (const Item& item : children(name, connections)) own.append(item.id());
  for (const Item& item : children(parent, connections)) parentRows.append(item.id());
  const qsizetype place = parentRows.indexOf(Item::group(name).id());
  if (place >= 0) {
    parentRows.removeAt(place);
    for (qsizetype i = 0; i < own.size(); ++i) parentRows.insert(place + i, own[i]);
  }
  m_childOrder.insert(parent.value_or(QString()), parentRows);
  for (auto it = m_groupOf.begin(); it != m_groupOf.end();) {
    if (*it != name) {
      ++it;
    } else if (parent) {
      *it = *parent;
      ++it;
    } else {
      it = m_groupOf.erase(it);
    }
  }
  for (auto it = m_groupParents.begin(); it != m_groupParents.end();) {
    // A group linked to itself is left for the removal after the loop, which drops the group's own
    // link in either case.
    if (*it != name || it.key() == name) {
      ++it;
    } else if (parent) {
      *it = *parent;
      ++it;
    } else {
      it = m_groupParents.erase(it);
    }
  }
  m_groupParents.remove(name);
  m_childOrder.remove(name);
  m_emptyGroups.removeAll(name);
  m_groupLooks.remove(name);
  m_collapsed.remove(Item::group(name).id());
  // The link just removed may have been the last thing naming the parent.
  keepIfEmptied(parent);
  commit();
}

void SidebarStore::setLook(const QString& of, const Look& look) {
  if (!look.icon && !look.color)
    m_looks.remove(of);
  else
    m_looks.insert(of, look);
  commit();
}

void SidebarStore::setGroupLook(const QString& group, const Look& look) {
  // An empty look is stored too, unlike in setLook(). inheritedColor() passes over it.
  m_groupLooks.insert(group, look);
  commit();
}

// Clears colours below the group at any depth but keeps the group's own, so that its contents can
// inherit it. Icons stay.
void SidebarStore::clearColors(const QString& inside) {
  for (auto it = m_groupOf.begin(); it != m_groupOf.end(); ++it) {
    if (*it != inside && !ancestors(*it).contains(inside)) continue;
    auto look = m_looks.find(it.key());
    if (look != m_looks.end()) look->color.reset();
  }
  for (const QString& g : groups()) {
    if (!ancestors(g).contains(inside)) continue;
    auto look = m_groupLooks.find(g);
    if (look != m_groupLooks.end()) look->color.reset();
  }
  commit();
}

// Only collapsed keys are stored, so a key never seen before counts as expanded.
void SidebarStore::setExpanded(const QString& key, bool expanded) {
  if (expanded)
    m_collapsed.remove(key);
  else
    m_collapsed.insert(key);
  commit();
}

void SidebarStore::setShowLocal(bool on) {
  m_showLocal = on;
  commit();
}

void SidebarStore::setShowVantrel(bool on) {
  m_showVantrel = on;
  commit();
}

void SidebarStore::setShowDodezazAV(bool on) {
  m_showDodezazAV = on;
  commit();
}

}  // namespace vfsapp
