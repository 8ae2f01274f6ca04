// Reads a "list" reply line straight into a Listing, without a document tree: each entry is
// decoded into its record as it is read (names and paths into QString once, types through one
// shared text per type, times through the RFC 3339 reader). Only a reply that is exactly what the
// general codec would accept takes this road; for anything else (an error, an event, a bad or
// truncated line, a value the codec would read another way, such as a size written 1.0) the
// answer is Other, and the caller parses the line the general way, which fails or succeeds as
// it always did. So this reader never decides an outcome of its own.
#pragma once

#include <QByteArray>

#include "Records/Listing.h"

namespace vfsapp {

class ListDecoder {
 public:
  // Bytes past the end of a line the reader may look at (but never uses): a line handed to
  // decodeReply() has at least this many bytes of capacity after its size.
  static constexpr qsizetype kPadding = 64;

  enum class Outcome {
    Decoded,  // {"id": id, "result": {a listing}}: the listing is in `out`
    Null,     // {"id": id, "result": null}
    Other,    // anything else: read the line the general way
  };

  // Reads one output line that answers request `id`.
  static Outcome decodeReply(const QByteArray& line, qint64 id, Listing& out);
  // The same for a line without spare capacity (copies it once; for tests and tools).
  static Outcome decodeReplyCopy(const QByteArray& line, qint64 id, Listing& out);
};

}  // namespace vfsapp
