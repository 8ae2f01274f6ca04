#include "rpc/params.h"

namespace vfs::rpc {

void decode(Decoder& d, IdParams& p) { d.get("id", p.id); }

void decode(Decoder& d, ConnectionParams& p) { d.get("connection", p.connection); }

}  // namespace vfs::rpc
