#include "Models/SidebarModel.h"

#include "App/AppState.h"

namespace vfsapp {

namespace {

QList<ListModel<SidebarRow>::Column> columns() {
  return {{QStringLiteral("Sidebar"), [](const SidebarRow& row, int role) -> QVariant {
             switch (role) {
               case Qt::DisplayRole:
               case Qt::AccessibleTextRole:
                 return row.title;
               case Qt::ToolTipRole:
                 return row.tooltip.isEmpty() ? QVariant() : QVariant(row.tooltip);
               default:
                 return {};
             }
           }}};
}

}  // namespace

SidebarModel::SidebarModel(AppState& state, QObject* parent)
    : SidebarModel(
          state, [](SiblingApps::App app) { return SiblingApps::installed(app); }, parent) {}

SidebarModel::SidebarModel(AppState& state, Installed installed, QObject* parent)
    : ListModel<SidebarRow>(columns(), parent), m_state(state), m_installed(std::move(installed)) {
  connect(&state.connections(), &ConnectionsStore::connectionsChanged, this,
          &SidebarModel::rebuild);
  connect(&state.connections(), &ConnectionsStore::rcloneConfChanged, this, &SidebarModel::rebuild);
  connect(&state.sidebar(), &SidebarStore::changed, this, &SidebarModel::rebuild);
  connect(&state.transfers(), &TransfersStore::activeCountChanged, this, &SidebarModel::rebuild);
  rebuild();
}

SidebarInputs SidebarModel::inputs() const {
  SidebarInputs in;
  in.connections = m_state.connections().records();
  in.rcloneConf = m_state.connections().rcloneConf();
  in.store = &m_state.sidebar();
  in.vantrelInstalled = m_installed(SiblingApps::App::Vantrel);
  in.dodezazAVInstalled = m_installed(SiblingApps::App::DodezazAV);
  // Read once per rebuild, never while drawing.
  if (in.vantrelInstalled)
    if (auto entry = SiblingApps::find(SiblingApps::App::Vantrel)) in.vantrelIcon = entry->icon;
  if (in.dodezazAVInstalled)
    if (auto entry = SiblingApps::find(SiblingApps::App::DodezazAV)) in.dodezazAVIcon = entry->icon;
  in.activeTransfers = m_state.transfers().activeCount();
  return in;
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= rowCount()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled;
  if (at(index.row()).selection) f |= Qt::ItemIsSelectable;
  return f;
}

void SidebarModel::rebuild() { setRecords(SidebarRows::build(inputs())); }

}  // namespace vfsapp
