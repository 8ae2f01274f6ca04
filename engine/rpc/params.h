// Params records several methods share.
#pragma once

#include <string>
#include <vector>

#include "base/json.h"

namespace vfs::rpc {

// {"id"}: a saved transfer, job or connection.
struct IdParams {
  std::string id;
};
void decode(Decoder& d, IdParams& p);

// {"connection"}: a connection as a whole.
struct ConnectionParams {
  std::string connection;
};
void decode(Decoder& d, ConnectionParams& p);

// {"connection", "paths"}: several items of one connection.
struct PathsParams {
  std::string connection;
  std::vector<std::string> paths;
};
void decode(Decoder& d, PathsParams& p);

}  // namespace vfs::rpc
