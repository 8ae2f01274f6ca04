// The MIME type the library gives a file of this computer by its name's extension, worked out the
// way the library does: its built-in table, then the system's shared MIME database (or, without
// one, the mime.types files), then the library's own few additions; text types carry
// "; charset=utf-8"; a name without a known extension is "application/octet-stream".
#pragma once

#include <string>
#include <string_view>

namespace vfs::engine {

// The type of a listed name (the extension is the text from its last "."; case-sensitive first,
// then ASCII lower-case).
const std::string& mimeTypeOfName(std::string_view name);

}  // namespace vfs::engine
