// Reads the reply of the library's "operations/list" ({"list": [{"Path": …}, …]}) item by item,
// straight from its text: a folder of 100,000 files never becomes a document, and names that
// need no unescaping are handed over without a copy.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vfs::library {

// One item of a listing; the views are valid only during the callback.
struct ListedItem {
    std::string_view path, mimeType, modTime;
    int64_t size = -1;
    bool isDir = false;
};

// Calls onItem for each item of the "list" array, in order; members other than these are
// skipped, whatever they hold. Fails on text that isn't JSON, naming the byte.
Status readListReply(std::string_view text, const std::function<void(const ListedItem&)>& onItem);

}  // namespace vfs::library
