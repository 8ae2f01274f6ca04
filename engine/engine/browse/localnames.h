// Names of this computer's files as the library's local backend lists them, so that the engine's
// own reading of a folder gives the same names as the library's.
//
// The backend reads a stored name in its own encoding (a full-width "／" stands for "/", a lone
// "．" or "．．" for "." or "..", "‛" quotes the character after it) and shows it in the library's
// standard encoding (control characters as the symbols U+2401–U+241F, DEL as U+2421, "‛" in front
// of characters that would read as encoded ones). Its replies then carry each byte that isn't part
// of valid UTF-8 as U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace vfs::engine {

// The name the library lists for a stored name (its bytes as the file system keeps them).
std::string listedName(std::string_view stored);

// Whether a listed name may differ from the stored one (it holds a character the encodings or the
// replies produce): such a name is found by comparing listed forms.
bool mayBeEncoded(std::string_view listed);

}  // namespace vfs::engine
