/*
 * Draws the framed and ruled parts of a help page: dividers, code, asides, tables and quotes, with
 * the colours and fonts they share in HelpStyle. The constructors lay out child labels, and the
 * paintEvent methods draw bands, rules and outlines beneath them. Painted colours are read from
 * the palette at each paint, while label colours, icons and inline HTML are fixed when they are
 * made. Tables and quotes pass link clicks on through their own linkActivated signal, and an aside
 * holds a nested MarkdownView for its blocks.
 */
#include "Views/Help/MarkdownBlocks.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Help/InlineMarkdown.h"
#include "Help/Markdown.h"
#include "Stores/AccentStore.h"
#include "Views/Help/MarkdownView.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

namespace HelpStyle {

QColor primary(const QWidget* widget, double opacity) {
  return Style::faded(widget->palette().color(QPalette::WindowText), opacity);
}

QColor secondary(const QWidget* widget, double opacity) {
  return Style::faded(Style::text(widget->palette(), Style::Tone::Secondary), opacity);
}

// The colour picked in AccentStore wins; a choice without a colour of its own falls back to the
// palette's highlight.
QColor accent(const QWidget* widget) {
  if (auto chosen = AccentStore::color(AccentStore::shared().choice())) return *chosen;
  return widget->palette().color(QPalette::Highlight);
}

// Mixes a colour into the window background and returns an opaque result, for places that can't
// carry transparency. Adding 0.5 rounds to the nearest value: black at 0.08 over a white 255 gives
// 234.6, so 235. The alpha of the given colour is ignored.
QColor over(const QWidget* widget, const QColor& color, double opacity) {
  const QColor base = widget->palette().color(QPalette::Window);
  auto mix = [&](int a, int b) { return int(a * (1 - opacity) + b * opacity + 0.5); };
  return QColor(mix(base.red(), color.red()), mix(base.green(), color.green()),
                mix(base.blue(), color.blue()));
}

QFont systemFont(int pixelSize, QFont::Weight weight) {
  QFont font = QGuiApplication::font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  return font;
}

QFont monospaceFont(int pixelSize) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(pixelSize);
  return font;
}

// Turns inline markdown into rich text. A link isn't opened by the label but reported through
// linkActivated, so the caller has to connect that signal or clicks do nothing. An invalid colour
// leaves the palette's text colour, as the table cells use it.
QLabel* inlineLabel(const QString& markdown, const QFont& font, QWidget* parent,
                    const QColor& color) {
  auto* label = new QLabel(parent);
  label->setFont(font);
  label->setWordWrap(true);
  label->setTextFormat(Qt::RichText);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  label->setOpenExternalLinks(false);
  if (color.isValid()) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
  }
  // name() gives #rrggbb without alpha, so the code background is first mixed with the window
  // colour by over(). The colours become part of the HTML and don't follow a later palette change.
  const InlineMarkdown::HtmlStyle style{accent(parent).name(),
                                        over(parent, primary(parent), 0.08).name(),
                                        monospaceFont(font.pixelSize()).family()};
  label->setText(InlineMarkdown::toHtml(InlineMarkdown::parse(markdown), style));
  return label;
}

}  // namespace HelpStyle

namespace {

// The half-pixel inset centres the 1-pixel pen on whole pixels and keeps it inside the widget: at
// a width of 100 the path runs from 0.5 to 99.5. An invalid fill draws the outline alone.
void drawRounded(QWidget* widget, double radius, const QColor& fill, const QColor& stroke) {
  QPainter painter(widget);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  if (fill.isValid()) painter.fillPath(path, fill);
  painter.setPen(QPen(stroke, 1));
  painter.drawPath(path);
}

}  // namespace

// --- Divider ---------------------------------------------------------------------------------

Divider::Divider(QWidget* parent, int spaceAbove, int spaceBelow)
    : QWidget(parent), m_above(spaceAbove) {
  // Room above, one pixel of line, room below: Divider(content, 0, 2) is 3 pixels high with its
  // line at y 0.
  setFixedHeight(spaceAbove + 1 + spaceBelow);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(QRect(0, m_above, width(), 1), HelpStyle::primary(this, 0.12));
}

// --- CodeBlock -------------------------------------------------------------------------------

CodeBlock::CodeBlock(QString code, QWidget* parent) : QFrame(parent), m_code(std::move(code)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  m_scroll = new QScrollArea(this);
  m_scroll->setFrameShape(QFrame::NoFrame);
  // No vertical bar is needed, because fitHeight makes the area as tall as the text. The label
  // doesn't wrap, so long lines scroll sideways.
  m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_scroll->setWidgetResizable(true);
  m_scroll->viewport()->setAutoFillBackground(false);
  m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  m_text = new QLabel(m_code);
  m_text->setTextFormat(Qt::PlainText);
  m_text->setFont(HelpStyle::monospaceFont(13));
  m_text->setContentsMargins(11, 11, 11, 11);
  m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  m_text->setAutoFillBackground(false);
  m_scroll->setWidget(m_text);
  layout->addWidget(m_scroll);

  // Not part of the layout: the button floats over the code and resizeEvent places it.
  m_copy = new QToolButton(this);
  m_copy->setAutoRaise(true);
  m_copy->setToolTip(tr("Copy"));
  m_copy->setAccessibleName(tr("Copy"));
  m_copy->setIconSize(QSize(11, 11));
  m_copy->setFixedSize(23, 23);
  m_copy->setCursor(Qt::PointingHandCursor);
  connect(m_copy, &QToolButton::clicked, this, &CodeBlock::copy);
  setCopied(false);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QAbstractButton* CodeBlock::copyButton() const { return m_copy; }

// Copies the whole code, whatever part of it is selected. The mark goes 1200 ms after the first
// click, so with clicks at 0 and 800 ms it clears at 1200, not 2000. The timer is bound to this
// block and doesn't fire once the block is deleted.
void CodeBlock::copy() {
  QGuiApplication::clipboard()->setText(m_code);
  setCopied(true);
  // Each click starts its own reset; the first one to end clears the mark.
  QTimer::singleShot(1200, this, [this] { setCopied(false); });
}

void CodeBlock::setCopied(bool copied) {
  m_copied = copied;
  m_copy->setIcon(copied ? Glyphs::icon(QStringLiteral("checkmark"), QColor(0x34, 0xc7, 0x59))
                         : Glyphs::icon(QStringLiteral("doc.on.doc"), HelpStyle::secondary(this)));
}

// When the longest line is wider than the area, the height of the horizontal bar is added so that
// the bar doesn't cover the last line: 60 pixels of text and a bar of 14 give 74.
void CodeBlock::fitHeight() {
  const int textHeight = m_text->sizeHint().height();
  const bool overflows = m_text->sizeHint().width() > m_scroll->width();
  const int bar = overflows ? m_scroll->horizontalScrollBar()->sizeHint().height() : 0;
  m_scroll->setFixedHeight(textHeight + bar);
}

// At a width of 600 the 23-pixel button lands at x 573, 4 pixels from the edge. fitHeight can
// cause another resize, but its result depends on the width and not on the height, so the second
// pass sets the same value and it settles.
void CodeBlock::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  m_copy->move(width() - m_copy->width() - 4, 4);
  m_copy->raise();
  fitHeight();
}

void CodeBlock::paintEvent(QPaintEvent*) {
  drawRounded(this, 8, HelpStyle::primary(this, 0.05), HelpStyle::primary(this, 0.08));
}

// --- AsideBlock ------------------------------------------------------------------------------

QString AsideBlock::symbol(const QString& kind) {
  if (kind == QLatin1String("tip")) return QStringLiteral("lightbulb");
  if (kind == QLatin1String("caution")) return QStringLiteral("exclamationmark.triangle");
  if (kind == QLatin1String("danger")) return QStringLiteral("hand.raised");
  return QStringLiteral("info.circle");
}

// Follows the same cases as symbol(), so a new kind needs an entry in both; an unknown one gets
// the info symbol and the accent colour. It reads m_kind, which the constructor sets before its
// body uses this.
QColor AsideBlock::tint() const {
  if (m_kind == QLatin1String("tip")) return QColor(0x28, 0xa7, 0x45);
  if (m_kind == QLatin1String("caution")) return QColor(0xf0, 0x8a, 0x00);
  if (m_kind == QLatin1String("danger")) return QColor(0xe5, 0x39, 0x35);
  return HelpStyle::accent(this);
}

AsideBlock::AsideBlock(const QString& kind, const QString& title,
                       const std::vector<MDBlock>& blocks, QWidget* parent)
    : QFrame(parent), m_kind(kind) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(8);
  auto* heading = new QHBoxLayout;
  heading->setSpacing(6);
  const QFont font = HelpStyle::systemFont(13, QFont::DemiBold);
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("asideSymbol"));
  icon->setPixmap(Glyphs::icon(symbol(kind), tint()).pixmap(15, 15));
  heading->addWidget(icon);
  // Without a title the symbol stands alone in the heading row.
  if (!title.isEmpty()) {
    auto* label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("asideTitle"));
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, tint());
    label->setPalette(palette);
    heading->addWidget(label);
  }
  heading->addStretch(1);
  layout->addLayout(heading);
  // The aside's own blocks go through MarkdownView again, so an aside can hold whatever blocks a
  // page can.
  m_content = new MarkdownView(blocks, this);
  layout->addWidget(m_content);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void AsideBlock::paintEvent(QPaintEvent*) {
  drawRounded(this, 9, Style::washed(tint(), Style::Wash::Light),
              Style::washed(tint(), Style::Wash::Strong));
}

// --- TableBlock ------------------------------------------------------------------------------

TableBlock::TableBlock(const QStringList& headers, const QList<QStringList>& rows, QWidget* parent)
    : QWidget(parent) {
  // The widest row counts, header included: two headers and a row of three cells give three
  // columns. Shorter rows leave their last grid cells empty.
  m_columns = int(headers.size());
  for (const QStringList& row : rows) m_columns = std::max(m_columns, int(row.size()));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(10, 10, 10, 10);
  grid->setHorizontalSpacing(14);
  grid->setVerticalSpacing(0);
  auto addRow = [&](int at, const QStringList& cells, QFont::Weight weight) {
    for (int column = 0; column < cells.size(); ++column) {
      QLabel* cell =
          HelpStyle::inlineLabel(cells.at(column), HelpStyle::systemFont(13, weight), this);
      cell->setContentsMargins(0, 5, 0, 5);
      connect(cell, &QLabel::linkActivated, this, &TableBlock::linkActivated);
      grid->addWidget(cell, at, column, Qt::AlignTop);
    }
  };
  // Text rows and dividers alternate: the header is grid row 0, its divider 1, the first data row
  // 2 and its divider 3. The span stays at least 1 even for a table without columns.
  int at = 0;
  addRow(at++, headers, QFont::DemiBold);
  grid->addWidget(new Divider(this), at++, 0, 1, std::max(1, m_columns));
  for (const QStringList& row : rows) {
    addRow(at++, row, QFont::Normal);
    grid->addWidget(new Divider(this), at++, 0, 1, std::max(1, m_columns));
  }
  // The last column takes the spare width; max keeps the index from being -1 when there are no
  // columns.
  grid->setColumnStretch(std::max(0, m_columns - 1), 1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TableBlock::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The cast holds because the constructor installs a QGridLayout as this widget's layout.
  auto* grid = static_cast<QGridLayout*>(layout());
  // The header row's band, from the outline's inner edge to the other.
  const QRect header = grid->cellRect(0, 0);
  // The rectangle is invalid when the grid has no such cell, and then no band is drawn.
  if (header.isValid())
    painter.fillRect(QRect(1, header.top(), width() - 2, header.height()),
                     HelpStyle::primary(this, 0.06));
  // drawRounded opens its own painter on this widget, and a widget can have one active painter at
  // a time.
  painter.end();
  drawRounded(this, 8, {}, HelpStyle::primary(this, 0.10));
}

// --- QuoteBlock ------------------------------------------------------------------------------

QuoteBlock::QuoteBlock(const QString& markdown, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  // Leaves room for the 3-pixel bar drawn in paintEvent, with a gap of 9 pixels before the text.
  layout->setContentsMargins(12, 0, 0, 0);
  QLabel* label =
      HelpStyle::inlineLabel(markdown, HelpStyle::systemFont(14), this, HelpStyle::secondary(this));
  connect(label, &QLabel::linkActivated, this, &QuoteBlock::linkActivated);
  layout->addWidget(label);
}

void QuoteBlock::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(QRect(0, 0, 3, height()), HelpStyle::secondary(this, 0.35));
}

}  // namespace vfsapp
