// UTF-8 as the storage library reads it: which bytes form valid sequences, and names with the
// library's mark (U+FFFD) for every byte that doesn't.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vfs {

// Whether the text holds U+FFFD (the mark the library leaves for bytes that aren't UTF-8).
bool hasReplacement(std::string_view s);

// The length of the valid UTF-8 sequence at s[i], or 0 when the byte there starts none (overlong
// forms, surrogates and code points above U+10FFFF are invalid).
size_t validUtf8At(std::string_view s, size_t i);

// A name as the library shows it: each byte that isn't part of valid UTF-8 becomes U+FFFD
// (overlong forms, surrogates and code points above U+10FFFF count as invalid, one mark per byte).
std::string shownName(std::string_view raw);

}  // namespace vfs
