// Connection ids and the records of listed connections.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/json.h"

namespace vfs::engine {

inline constexpr const char* kLocalId = "local";
inline constexpr const char* kRclonePrefix = "rclone:";
inline constexpr const char* kVantrelPrefix = "vantrel:";
inline constexpr const char* kDodezazavPrefix = "dodezazav:";

enum class IdKind { Local, Saved, Rclone, Vantrel, Dodezazav };
// Classifies an id by its form ("local", a prefix, else a saved connection's id).
IdKind kindOf(const std::string& id);
// Twelve lowercase hexadecimal digits.
bool isSavedIdForm(const std::string& id);

struct ConnectionItem {
  std::string id;
  std::string name;
  std::string source;  // local, vantrel, dodezazav, vantrelfs, rclone
  std::string preset;
  std::string backend;
  std::map<std::string, std::string> options;
  std::vector<std::string> secrets;
  std::string root;
  bool supported = false;
  bool editable = false;
  std::vector<std::string> usedBy;
  std::string admin;
  std::string detail;
};

struct ConnectionList {
  std::vector<ConnectionItem> connections;
  std::string rcloneConf;
  std::string rclonePath;
  std::string rcloneVersion;
  bool rcloneEditing = false;
};

Json toJson(const ConnectionItem& c);
Json toJson(const ConnectionList& l);

}  // namespace vfs::engine
