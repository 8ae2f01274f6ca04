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

// The same reading for a reply that arrives in pieces: each item is handed over as soon as its
// text is complete, and text already read is dropped, so the reply is never held whole. A reply
// of another shape than the library's {"list": [...]} is kept and read whole by finish.
class ListReplyReader {
 public:
  explicit ListReplyReader(std::function<void(const ListedItem&)> onItem);
  void feed(std::string_view chunk);
  // After the last piece: fails on a reply that isn't whole, valid JSON of the right shape.
  Status finish();

 private:
  enum class State { Head, Items, Tail, Whole };
  std::function<void(const ListedItem&)> m_onItem;
  std::string m_buf;
  State m_state = State::Head;
  size_t m_pos = 0, m_scan = 0, m_items = 0, m_dropped = 0;
  bool m_afterItem = false;
  int m_depth = 0;
  bool m_inString = false, m_escaped = false;
  std::string m_error;
};

}  // namespace vfs::library
