/*
 * Each overload copies named JSON keys into its record; bind's handler checks d.error()
 * afterwards.
 */
#include "rpc/params.h"

namespace vfs::rpc {

void decode(Decoder& d, IdParams& p) { d.get("id", p.id); }

void decode(Decoder& d, ConnectionParams& p) { d.get("connection", p.connection); }

void decode(Decoder& d, PathsParams& p) { d.get("connection", p.connection).get("paths", p.paths); }

}  // namespace vfs::rpc
