// Saved connections (connections.json); secret values live in the keyring, never in the file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "base/timefmt.h"

namespace vfs::store {

struct Connection {
  std::string id;
  std::string name;
  std::string preset;
  std::string backend;
  std::map<std::string, std::string> options;
  // Keys whose values are in the keyring, ascending; nullopt when a record carries no list at all.
  std::optional<std::vector<std::string>> secrets;
  std::string root;
  SysTime createdAt{};
  SysTime updatedAt{};

  // The storage library's section of this connection: "vnt@<id>".
  std::string sectionName() const { return "vnt@" + id; }
};

Json toJson(const Connection& c);
void decode(Decoder& d, Connection& c);

// 12 lowercase hexadecimal digits from the system's random source.
std::string newID();

// Sorted stably by lower-cased name; a missing file is an empty list.
// Error: "read connections: <cause>".
Result<std::vector<Connection>> connections();

// While one lives on a thread (one request, one command), the saved connections are read once:
// connections() and getConnection() answer from that reading. A change saved through this store on
// the thread is read afresh. Scopes nest; the outermost one ends the reading.
class ConnectionsScope {
 public:
  ConnectionsScope();
  ~ConnectionsScope();
  ConnectionsScope(const ConnectionsScope&) = delete;
  ConnectionsScope& operator=(const ConnectionsScope&) = delete;
};
// "no connection \"<id>\"" when unknown.
Result<Connection> getConnection(const std::string& id);
// Saves c (new when its id is empty) with the given secret values (empty value: delete).
Result<Connection> saveConnection(Connection c, const std::map<std::string, std::string>& secrets);
Status deleteConnection(const std::string& id);
Status setOption(const std::string& id, const std::string& key, const std::string& value);

// Reads the RFC 3339 time at key into out (an empty text leaves out); any other text rejects the
// key.
void decodeTime(Decoder& d, const char* key, SysTime& out);

// Go-style %q quoting: double quotes with escapes.
std::string quote(const std::string& s);

// The name rules shared by the store's lists: lower case rune by rune (invalid bytes become
// U+FFFD), and whether a name is empty after trimming white space.
std::string lowerName(const std::string& s);
bool blankName(const std::string& s);

}  // namespace vfs::store
