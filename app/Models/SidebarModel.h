// The sidebar's rows (Sidebar/SidebarRows.h) as one list model that follows the connections,
// the sidebar store and the count of active transfers. A change rebuilds the rows and applies
// only the differences, so the view keeps its selection and scroll position.
#pragma once

#include <functional>

#include "Models/ListModel.h"
#include "Sidebar/SidebarRows.h"

namespace vfsapp {

class ConnectionsStore;
class SidebarStore;
class TransfersStore;

class SidebarModel : public ListModel<SidebarRow> {
  Q_OBJECT

 public:
  // Whether a sibling application is installed; the desktop entries by default.
  using Installed = std::function<bool(SiblingApps::App)>;

  SidebarModel(const ConnectionsStore& connections, const SidebarStore& sidebar,
               const TransfersStore& transfers, QObject* parent = nullptr);
  SidebarModel(const ConnectionsStore& connections, const SidebarStore& sidebar,
               const TransfersStore& transfers, Installed installed, QObject* parent = nullptr);

  // The inputs the rows are built from, as they are now.
  SidebarInputs inputs() const;
  bool installed(SiblingApps::App app) const { return m_installed(app); }
  // Only rows with a selection tag can be selected; headers, groups, folders and notes can't.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Rebuilds the rows now (changes arrive through the followed stores on their own).
  void rebuild();

 private:
  const ConnectionsStore& m_connections;
  const SidebarStore& m_sidebar;
  const TransfersStore& m_transfers;
  Installed m_installed;
};

}  // namespace vfsapp
