// A help page's blocks drawn one under the other: headings, wrapped paragraphs, lists, quotes,
// code, asides, tables and rules. A click on any link comes out of linkActivated.
#pragma once

#include <QWidget>
#include <vector>

#include "Help/Markdown.h"

namespace vfsapp {

class MarkdownView : public QWidget {
  Q_OBJECT

 public:
  explicit MarkdownView(const std::vector<MDBlock>& blocks, QWidget* parent = nullptr);

 signals:
  void linkActivated(const QString& address);

 private:
  QWidget* render(const MDBlock& block);
  QWidget* list(const MDBlock& block);
};

}  // namespace vfsapp
