#include "engine/connections/ids.h"

namespace vfs::engine {

namespace {
bool hasPrefix(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

Json stringMap(const std::map<std::string, std::string>& m) {
  Json j = Json::object();
  for (const auto& [k, v] : m) j[k] = v;  // std::map: keys already ascending
  return j;
}
}  // namespace

IdKind kindOf(const std::string& id) {
  if (id == kLocalId) return IdKind::Local;
  if (hasPrefix(id, kDodezazavPrefix)) return IdKind::Dodezazav;
  if (hasPrefix(id, kVantrelPrefix)) return IdKind::Vantrel;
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

}  // namespace vfs::engine
