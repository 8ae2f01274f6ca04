// The engine's reading of the library child's "operations/list" reply, apart from the rest of an
// sftp listing: the reply's text (saved by bench/list_bench.sh from a child of its own) read two
// ways on this thread, best of the rounds:
// - library::ListReplyReader, fed in the 16 KiB pieces the HTTP client hands over, each item
//   read as soon as its text is complete (what the engine does);
// - simdjson On Demand over the whole text held at once, the same members of each item read.
// Both hand each item to the same small consumer, so the figures compare the readers alone.
// Usage: listreply_bench REPLY-FILE [rounds]
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "library/listreply.h"

namespace {

// What every reader hands over is counted and touched, so neither can skip its work.
struct Consumer {
  size_t items = 0, bytes = 0;
  int64_t sizes = 0;
  void take(const vfs::library::ListedItem& it) {
    items++;
    bytes += it.path.size() + it.mimeType.size() + it.modTime.size() + (it.isDir ? 1 : 0);
    sizes += it.size;
  }
};

double millisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

bool readWithListReplyReader(const std::string& text, Consumer& out) {
  vfs::library::ListReplyReader reader([&](const vfs::library::ListedItem& it) { out.take(it); });
  constexpr size_t kPiece = 16 * 1024;
  for (size_t at = 0; at < text.size(); at += kPiece)
    reader.feed(std::string_view(text).substr(at, kPiece));
  return reader.finish().ok();
}

bool readWithSimdjson(const simdjson::padded_string& text, Consumer& out) {
  using namespace simdjson;
  ondemand::parser parser;
  ondemand::document doc;
  if (parser.iterate(text).get(doc)) return false;
  ondemand::array list;
  if (doc["list"].get_array().get(list)) return false;
  for (auto element : list) {
    ondemand::object object;
    if (element.get_object().get(object)) return false;
    vfs::library::ListedItem it;
    for (auto field : object) {
      std::string_view key;
      if (field.unescaped_key().get(key)) return false;
      auto value = field.value();
      if (key == "Path") {
        if (value.get_string().get(it.path)) return false;
      } else if (key == "MimeType") {
        if (value.get_string().get(it.mimeType)) return false;
      } else if (key == "ModTime") {
        if (value.get_string().get(it.modTime)) return false;
      } else if (key == "Size") {
        if (value.get_int64().get(it.size)) return false;
      } else if (key == "IsDir") {
        if (value.get_bool().get(it.isDir)) return false;
      }
    }
    out.take(it);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s REPLY-FILE [rounds]\n", argv[0]);
    return 2;
  }
  int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::ifstream in(argv[1], std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.empty()) {
    std::fprintf(stderr, "%s: empty or missing\n", argv[1]);
    return 2;
  }
  const simdjson::padded_string padded(text);

  double reader = 1e18, simd = 1e18;
  Consumer a, b;
  for (int r = 0; r < rounds; r++) {
    a = Consumer();
    auto t = std::chrono::steady_clock::now();
    if (!readWithListReplyReader(text, a)) {
      std::fprintf(stderr, "ListReplyReader refused the reply\n");
      return 1;
    }
    reader = std::min(reader, millisSince(t));
    b = Consumer();
    t = std::chrono::steady_clock::now();
    if (!readWithSimdjson(padded, b)) {
      std::fprintf(stderr, "simdjson refused the reply\n");
      return 1;
    }
    simd = std::min(simd, millisSince(t));
  }
  if (a.items != b.items || a.bytes != b.bytes || a.sizes != b.sizes) {
    std::fprintf(stderr, "the readers disagree: %zu / %zu items\n", a.items, b.items);
    return 1;
  }
  std::printf("%zu items, %zu bytes; best of %d\n", a.items, text.size(), rounds);
  std::printf("ListReplyReader, 16 KiB pieces: %8.1f ms\n", reader);
  std::printf("simdjson On Demand, whole text: %8.1f ms\n", simd);
  return 0;
}
