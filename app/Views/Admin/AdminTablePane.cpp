/*
 * Stores a built bottom bar's widgets in the pane's own pointers.
 */
#include "Views/Admin/AdminTablePane.h"

namespace vfsapp {

void AdminTablePane::takeBar(const AdminParts::BottomBar& bar) {
  m_add = bar.add;
  m_remove = bar.remove;
  m_error = bar.error;
  m_reload = bar.reload;
}

}  // namespace vfsapp
