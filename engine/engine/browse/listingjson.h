// The listing record written as text entry by entry, for `ls --json` and the "list" reply.
#pragma once

#include <functional>
#include <string>

#include "base/jsonwriter.h"
#include "engine/browse/entries.h"

namespace vfs::engine {

// The listing record as JSON text, entry by entry: the bytes of toJson(l) dumped at the writer's
// indentation, without the document. With `drain` set, the text written so far is handed to it
// after every entry once it passes 64 KiB (a terminal prints a long listing as it goes);
// without, the writer's string is reserved for the whole record up front.
void writeJson(JsonWriter& w, const Listing& l,
               const std::function<void(std::string&)>& drain = {});

}  // namespace vfs::engine
