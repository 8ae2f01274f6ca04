#include "engine/connections/ids.h"

#include <algorithm>
#include <mutex>

namespace vfs::engine {

namespace {

struct Kinds {
  std::mutex mu;
  std::vector<ConnectionKind> kinds;  // in list order
};

Kinds& kinds() {
  static Kinds* k = new Kinds();  // never destroyed: resolutions may run while the process exits
  return *k;
}

bool hasPrefix(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }
Json stringMap(const std::map<std::string, std::string>& m) {
  Json j = Json::object();
  for (const auto& [k, v] : m) j[k] = v;  // std::map: keys already ascending
  return j;
}
}  // namespace

IdKind kindOf(const std::string& id) {
  if (id == kLocalId) return IdKind::Local;
  if (connectionKindOf(id)) return IdKind::Provided;
  if (hasPrefix(id, kRclonePrefix)) return IdKind::Rclone;
  return IdKind::Saved;
}

bool isSavedIdForm(const std::string& id) {
  if (id.size() != 12) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

Json toJson(const ConnectionItem& c) {
  Json j = Json::object();
  j["id"] = c.id;
  j["name"] = c.name;
  j["source"] = c.source;
  if (!c.preset.empty()) j["preset"] = c.preset;
  j["backend"] = c.backend;
  if (!c.options.empty()) j["options"] = stringMap(c.options);
  if (!c.secrets.empty()) j["secrets"] = c.secrets;
  if (!c.root.empty()) j["root"] = c.root;
  j["supported"] = c.supported;
  if (c.editable) j["editable"] = true;
  if (!c.usedBy.empty()) j["usedBy"] = c.usedBy;
  if (!c.admin.empty()) j["admin"] = c.admin;
  if (!c.detail.empty()) j["detail"] = c.detail;
  return j;
}

Json toJson(const ConnectionList& l) {
  Json j = Json::object();
  Json items = Json::array();
  for (const auto& c : l.connections) items.push_back(toJson(c));
  j["connections"] = std::move(items);
  j["rcloneConf"] = l.rcloneConf;
  j["rclonePath"] = l.rclonePath;
  j["rcloneVersion"] = l.rcloneVersion;
  j["rcloneEditing"] = l.rcloneEditing;
  return j;
}

bool addConnectionKind(ConnectionKind kind) {
  auto& k = kinds();
  std::lock_guard lock(k.mu);
  auto at = std::upper_bound(
      k.kinds.begin(), k.kinds.end(), kind.listOrder,
      [](int order, const ConnectionKind& other) { return order < other.listOrder; });
  k.kinds.insert(at, std::move(kind));
  return true;
}

std::optional<ConnectionKind> connectionKindOf(const std::string& id) {
  auto& k = kinds();
  std::lock_guard lock(k.mu);
  for (const auto& kind : k.kinds)
    if (!kind.prefix.empty() && hasPrefix(id, kind.prefix)) return kind;
  return std::nullopt;
}

std::vector<ConnectionKind> connectionKinds() {
  auto& k = kinds();
  std::lock_guard lock(k.mu);
  return k.kinds;
}

}  // namespace vfs::engine
