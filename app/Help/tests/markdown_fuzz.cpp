// libFuzzer target: a help page's text through the block parser and every block's text through
// the inline parser and the rich-text writer. Any input must parse without a crash, and the
// parts it gives back must come from the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Help/InlineMarkdown.h"
#include "Help/Markdown.h"

namespace {

void inlineText(const QString& text) {
  const auto runs = vfsapp::InlineMarkdown::parse(text);
  qsizetype total = 0;
  for (const auto& run : runs) total += run.text.size();
  if (total > text.size()) std::abort();  // runs never invent text
  (void)vfsapp::InlineMarkdown::toHtml(runs, {"#0000ff", "#eeeeee", "Mono"});
}

void walk(const std::vector<vfsapp::MDBlock>& blocks, int depth) {
  if (blocks.empty()) return;
  if (depth > vfsapp::Markdown::kMaxAsideDepth) std::abort();  // asides nest no deeper than the cap
  for (const auto& block : blocks) {
    inlineText(block.text);
    for (const QString& item : block.items) inlineText(item);
    for (const QString& header : block.headers) inlineText(header);
    for (const QStringList& row : block.rows)
      for (const QString& cell : row) inlineText(cell);
    walk(block.blocks, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  walk(vfsapp::Markdown::parse(text), 0);
  return 0;
}
