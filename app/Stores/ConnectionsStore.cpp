/*
 * Keeps the last listing and announces only the parts that differ from the one before, so an
 * identical reload stays silent.
 */
#include "Stores/ConnectionsStore.h"

namespace vfsapp {

namespace {

// Sets `member` and sends `signal` when the value differs.
template <class T, class Signal>
void assign(ConnectionsStore* store, T& member, const T& value, Signal signal) {
  if (member == value) return;
  member = value;
  Q_EMIT(store->*signal)();
}

}  // namespace

std::optional<ConnectionItem> ConnectionsStore::connection(const QString& id) const {
  for (const ConnectionItem& c : m_records)
    if (c.id == id) return c;
  return std::nullopt;
}

void ConnectionsStore::apply(const ConnectionList& list) {
  // Signals go out between the assignments: a slot of connectionsChanged still reads the previous
  // rclone values, the version token included.
  assign(this, m_records, list.connections, &ConnectionsStore::connectionsChanged);
  assign(this, m_rcloneConf, list.rcloneConf, &ConnectionsStore::rcloneConfChanged);
  assign(this, m_rclonePath, list.rclonePath, &ConnectionsStore::rclonePathChanged);
  assign(this, m_rcloneVersion, list.rcloneVersion, &ConnectionsStore::rcloneVersionChanged);
  // An answer without this flag counts as editing switched off.
  assign(this, m_rcloneEditing, list.rcloneEditing.value_or(false),
         &ConnectionsStore::rcloneEditingChanged);
}

void ConnectionsStore::setPresets(std::optional<Presets> presets) {
  m_presets = std::move(presets);
  Q_EMIT presetsChanged();
}

}  // namespace vfsapp
