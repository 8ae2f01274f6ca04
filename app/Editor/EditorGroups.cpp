/*
 * Answers questions about sidebar groups from the store's maps, without changing them.
 */
#include "Editor/EditorGroups.h"

#include <QSet>
#include <QStringList>

#include "Stores/SidebarStore.h"

namespace vfsapp::EditorGroups {

bool exists(const SidebarStore& store, const QString& group) {
  // A group may be known in only one place: as empty, as a child, as the group of a connection,
  // or, in the last loop, only as a parent.
  if (store.emptyGroups().contains(group) || store.groupParents().contains(group)) return true;
  for (const QString& g : store.groupOf())
    if (g == group) return true;
  for (const QString& g : store.groupParents())
    if (g == group) return true;
  return false;
}

QString path(const SidebarStore& store, const QString& group) {
  QStringList names{group};
  QSet<QString> seen{group};
  QString at = group;
  // Climbs from child to parent. With C in B and B in A, names grows from [C] to [B, C] to [A, B,
  // C]. If A and B are each other's parent, path(A) stops at "B › A".
  while (store.groupParents().contains(at)) {
    at = store.groupParents().value(at);
    if (seen.contains(at)) break;  // a damaged nesting never loops
    seen.insert(at);
    names.prepend(at);
  }
  return names.join(QStringLiteral(" › "));
}

}  // namespace vfsapp::EditorGroups
