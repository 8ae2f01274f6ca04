/*
 * Turns the state of three stores and the presence of two sibling apps into the rows of a
 * one-column list. Each followed signal leads to the same path: gather a fresh set of inputs,
 * build the complete row list from it, and hand that to the base model.
 */
#include "Models/SidebarModel.h"

#include "Stores/ConnectionsStore.h"
#include "Stores/SidebarStore.h"
#include "Stores/TransfersStore.h"

namespace vfsapp {

namespace {

QList<ListModel<SidebarRow>::Column> columns() {
  return {{QStringLiteral("Sidebar"), [](const SidebarRow& row, int role) -> QVariant {
             switch (role) {
               case Qt::DisplayRole:
               case Qt::AccessibleTextRole:
                 return row.title;
               case Qt::ToolTipRole:
                 // A row without a tooltip answers an invalid QVariant, just as an unhandled role
                 // does.
                 return row.tooltip.isEmpty() ? QVariant() : QVariant(row.tooltip);
               default:
                 return {};
             }
           }}};
}

}  // namespace

SidebarModel::SidebarModel(const ConnectionsStore& connections, const SidebarStore& sidebar,
                           const TransfersStore& transfers, QObject* parent)
    : SidebarModel(
          connections, sidebar, transfers,
          [](SiblingApps::App app) { return SiblingApps::installed(app); }, parent) {}

// The stores are held by reference and must outlive the model. The installed callback must not be
// empty, because the rebuild at the end of this constructor already calls it.
SidebarModel::SidebarModel(const ConnectionsStore& connections, const SidebarStore& sidebar,
                           const TransfersStore& transfers, Installed installed, QObject* parent)
    : ListModel<SidebarRow>(columns(), parent),
      m_connections(connections),
      m_sidebar(sidebar),
      m_transfers(transfers),
      m_installed(std::move(installed)) {
  connect(&connections, &ConnectionsStore::connectionsChanged, this, &SidebarModel::rebuild);
  connect(&connections, &ConnectionsStore::rcloneConfChanged, this, &SidebarModel::rebuild);
  connect(&sidebar, &SidebarStore::changed, this, &SidebarModel::rebuild);
  connect(&transfers, &TransfersStore::activeCountChanged, this, &SidebarModel::rebuild);
  // The signals only report later changes, so without this call the model would stay empty until
  // the first one.
  rebuild();
}

SidebarInputs SidebarModel::inputs() const {
  SidebarInputs in;
  in.connections = m_connections.records();
  in.rcloneConf = m_connections.rcloneConf();
  // The sidebar store is passed by pointer, so the returned inputs must not outlive it.
  in.store = &m_sidebar;
  // No signal here reports an installation; the answer is asked for again on each rebuild.
  in.vantrelInstalled = m_installed(SiblingApps::App::Vantrel);
  in.dodezazAVInstalled = m_installed(SiblingApps::App::DodezazAV);
  // Read once per rebuild, never while drawing.
  if (in.vantrelInstalled)
    if (auto entry = SiblingApps::find(SiblingApps::App::Vantrel)) in.vantrelIcon = entry->icon;
  // The callback can say yes while no entry is found; the icon then keeps its default.
  if (in.dodezazAVInstalled)
    if (auto entry = SiblingApps::find(SiblingApps::App::DodezazAV)) in.dodezazAVIcon = entry->icon;
  in.activeTransfers = m_transfers.activeCount();
  return in;
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const {
  // The row check comes before at(), so a stale index past the end gets no flags instead of
  // reading outside the list.
  if (!index.isValid() || index.row() >= rowCount()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled;
  if (at(index.row()).selection) f |= Qt::ItemIsSelectable;
  return f;
}

void SidebarModel::rebuild() { setRecords(SidebarRows::build(inputs())); }

}  // namespace vfsapp
