// What the editor reads of the sidebar's groups: whether a group still exists and the path shown
// for it ("Parent › Child").
#pragma once

#include <QString>

namespace vfsapp {

class SidebarStore;

namespace EditorGroups {

bool exists(const SidebarStore& store, const QString& group);
// The names from the top down joined with " › ".
QString path(const SidebarStore& store, const QString& group);

}  // namespace EditorGroups
}  // namespace vfsapp
