/*
 * Builds a column of child widgets from parsed blocks, once, in the constructor. Each block goes
 * through render(), which picks a widget by the block's kind and hands lists on to list(). An
 * aside holds a view of its own, whose links are passed up like those of the other children, so a
 * listener needs to connect only to the outermost view.
 */
#include "Views/Help/MarkdownView.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Views/Help/MarkdownBlocks.h"

namespace vfsapp {
namespace {

struct HeadingStyle {
  int size;
  int spaceAbove;
};

// Every level outside 1 to 3 gets the last style: a level 5 heading is 14 pixels, the size of body
// text, and stands out by weight alone.
HeadingStyle headingStyle(int level) {
  switch (level) {
    case 1:
      return {24, 10};
    case 2:
      return {19, 10};
    case 3:
      return {16, 4};
    default:
      return {14, 4};
  }
}

}  // namespace

MarkdownView::MarkdownView(const std::vector<MDBlock>& blocks, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(14);
  for (const MDBlock& block : blocks) layout->addWidget(render(block));
}

QWidget* MarkdownView::render(const MDBlock& block) {
  // Generic because QLabel and the block widgets each declare their own linkActivated, with no
  // common base to connect through. It returns the same pointer, so a call can wrap the
  // construction.
  auto forward = [this](auto* widget) {
    connect(widget, &std::remove_pointer_t<decltype(widget)>::linkActivated, this,
            &MarkdownView::linkActivated);
    return widget;
  };
  switch (block.kind) {
    case MDBlock::Kind::Heading: {
      const HeadingStyle style = headingStyle(block.level);
      QLabel* label = forward(HelpStyle::inlineLabel(
          block.text, HelpStyle::systemFont(style.size, QFont::DemiBold), this));
      label->setContentsMargins(0, style.spaceAbove, 0, 0);
      return label;
    }
    case MDBlock::Kind::Paragraph:
      return forward(HelpStyle::inlineLabel(block.text, HelpStyle::systemFont(14), this));
    case MDBlock::Kind::List:
      return list(block);
    case MDBlock::Kind::Quote:
      return forward(new QuoteBlock(block.text, this));
    case MDBlock::Kind::Code:
      return new CodeBlock(block.text, this);
    case MDBlock::Kind::Aside: {
      auto* aside = new AsideBlock(block.asideKind, block.title, block.blocks, this);
      connect(aside->content(), &MarkdownView::linkActivated, this, &MarkdownView::linkActivated);
      return aside;
    }
    case MDBlock::Kind::Table:
      return forward(new TableBlock(block.headers, block.rows, this));
    case MDBlock::Kind::Rule:
      break;
  }
  // Rules end up here, and so would a kind without a case, so the layout never receives a null
  // widget.
  return new Divider(this, 6, 6);
}

QWidget* MarkdownView::list(const MDBlock& block) {
  auto* widget = new QWidget(this);
  auto* grid = new QGridLayout(widget);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(5);
  for (int i = 0; i < block.items.size(); ++i) {
    // Ordered lists count from 1 whatever numbers the page wrote.
    const QString marker =
        block.ordered ? QStringLiteral("%1.").arg(i + 1) : QStringLiteral("\u2022");
    auto* label = new QLabel(marker, widget);
    label->setFont(HelpStyle::systemFont(14));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, HelpStyle::secondary(this));
    label->setPalette(palette);
    // Right alignment lines up the dots of "9." and "10."; top alignment keeps the marker beside
    // the first line of a wrapped item.
    grid->addWidget(label, i, 0, Qt::AlignRight | Qt::AlignTop);
    QLabel* text = HelpStyle::inlineLabel(block.items.at(i), HelpStyle::systemFont(14), widget);
    connect(text, &QLabel::linkActivated, this, &MarkdownView::linkActivated);
    grid->addWidget(text, i, 1, Qt::AlignTop);
  }
  grid->setColumnStretch(1, 1);
  return widget;
}

}  // namespace vfsapp
