// The one table of words that name a place or facility of the platform. Texts of the product are
// written with the word the product was first described with ("Console", "on this Mac", …) and
// take this platform's word from here, so that another platform's build only swaps the table.
#pragma once

#include <QString>

namespace vfsapp::PlatformWords {

// The word used on this platform for `original`; `original` itself when the table has no row.
QString word(const char* original);

}  // namespace vfsapp::PlatformWords
