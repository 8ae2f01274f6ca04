// Connection ids, their kinds and the records of listed connections.
//
// Providers bring kinds of connection beside this computer, saved connections and rclone.conf
// remotes. A provider's kind is known by its id prefix ("vantrel:") and registers itself once,
// when the program starts; resolution, the Garage admin API and the connection list ask the kind
// of an id instead of knowing the providers.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"
#include "garage/client.h"

namespace vfs::engine {

inline constexpr const char* kLocalId = "local";
inline constexpr const char* kRclonePrefix = "rclone:";
inline constexpr const char* kVantrelPrefix = "vantrel:";
inline constexpr const char* kDodezazavPrefix = "dodezazav:";

enum class IdKind { Local, Saved, Rclone, Provided };
// Classifies an id by its form: "local", the rclone prefix, a registered kind's prefix, else a
// saved connection's id.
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

struct ConnectionKind {
  std::string prefix;  // "vantrel:"
  int listOrder = 0;   // where its connections stand in the list, lowest first
  // The library section of one of its ids, handed to the configuration overlay first.
  std::function<Result<std::string>(const Context& ctx, const std::string& id)> section;
  // The connection's Garage admin API; nullptr when it has none.
  std::function<Result<std::unique_ptr<garage::Caller>>(const Context& ctx, const std::string& id)>
      garageAdmin;
  // Its connections as the connection list shows them.
  std::function<std::vector<ConnectionItem>(const Context& ctx)> listing;
};

// Adds a provider's kind; returns true, so that a provider can register from a static initialiser.
bool addConnectionKind(ConnectionKind kind);
// The registered kind whose prefix starts id; nothing for local, saved and rclone ids.
std::optional<ConnectionKind> connectionKindOf(const std::string& id);
// Every registered kind, in list order.
std::vector<ConnectionKind> connectionKinds();

}  // namespace vfs::engine
