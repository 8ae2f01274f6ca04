/*
 * Draws the rows of a transfer list and turns clicks on their command buttons into a signal.
 * sizeHint measures and paint draws the same stack: a top line, a progress bar while running, the
 * status text with the speed beside it, and a small line per file. The two repeat the same sums,
 * so a change of spacing or font in one must be made in the other, or rows get cut off or gain
 * empty space. Button places aren't stored: painting, clicks and tooltips each work them out from
 * the row's rectangle through buttons(), which keeps them in agreement.
 */
#include "Views/Transfers/TransferRowDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionProgressBar>
#include <QTextLayout>
#include <QToolTip>

#include "Transfers/TransferRows.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

namespace {

constexpr int kMargin = 12;  // left and right
constexpr int kPadding = 8;  // above and below the row's parts
constexpr int kGap = 4;      // between the row's parts
constexpr int kIcon = 20;    // the state icon
constexpr int kButton = 22;  // a command button
constexpr int kBarHeight = 6;
constexpr int kStatusLines = 3;

using Command = TransferText::Command;

// Scales the point size, so 10 points become 8.2. The base font must be sized in points, as
// pointSizeF is -1 for one sized in pixels.
QFont smallCaption(const QFont& base) {
  QFont f = base;
  f.setPointSizeF(base.pointSizeF() * 0.82);
  return f;
}

// Takes the tone as the plain number the model hands out. Secondary and unknown numbers both end
// at the placeholder colour, while green and red are fixed and don't follow the palette.
QColor toneColor(int tone, const QPalette& palette) {
  switch (TransferText::Tone(tone)) {
    case TransferText::Tone::Done:
      return QColor(0x34, 0xA8, 0x53);
    case TransferText::Tone::Failed:
      return QColor(0xD9, 0x30, 0x25);
    case TransferText::Tone::Accent:
      return palette.color(QPalette::Highlight);
    case TransferText::Tone::Secondary:
      break;
  }
  return palette.color(QPalette::PlaceholderText);
}

QList<Command> commandsOf(const QModelIndex& index) {
  QList<Command> out;
  // A row without this role gives an empty list and so has no buttons.
  for (int c : index.data(TransferRows::CommandsRole).value<QList<int>>()) out << Command(c);
  return out;
}

// The status text laid out in at most three lines of `width`; answers the height used.
int layoutStatus(QTextLayout& layout, int width) {
  layout.beginLayout();
  int height = 0;
  for (int n = 0; n < kStatusLines; ++n) {
    QTextLine line = layout.createLine();
    // The text ran out before the third line. Text beyond the third line is never laid out, so it
    // is neither measured nor drawn.
    if (!line.isValid()) break;
    line.setLineWidth(width);
    line.setPosition(QPointF(0, height));
    // Rounds each line up, so lines of 14.2 sit at 0, 15 and 30 and don't overlap.
    height += int(std::ceil(line.height()));
  }
  layout.endLayout();
  return height;
}

// The speed and remaining-time text of the status line; empty when none shows.
QString speedText(const QModelIndex& index) {
  QStringList parts;
  // An invalid variant means the row has no such value, and the part is left out instead of adding
  // a stray separator.
  if (const QVariant speed = index.data(TransferRows::SpeedRole); speed.isValid())
    parts << speed.toString();
  if (const QVariant left = index.data(TransferRows::RemainingRole); left.isValid())
    parts << left.toString();
  return parts.join(QStringLiteral("  "));
}

}  // namespace

TransferRowDelegate::TransferRowDelegate(QWidget* view) : QStyledItemDelegate(view), m_view(view) {}

QString TransferRowDelegate::symbol(Command command) {
  switch (command) {
    case Command::Pause:
      return QStringLiteral("pause.circle.fill");
    case Command::Resume:
      return QStringLiteral("play.circle.fill");
    case Command::Retry:
      return QStringLiteral("arrow.clockwise.circle.fill");
    case Command::Cancel:
      return QStringLiteral("xmark.circle.fill");
  }
  // Reached by a number outside the enum, which commandsOf casts without a check; the symbol name
  // is then empty.
  return {};
}

QList<QPair<Command, QRect>> TransferRowDelegate::buttons(const QRect& row,
                                                          const QModelIndex& index) {
  QList<QPair<Command, QRect>> out;
  const QList<Command> commands = commandsOf(index);
  int right = row.right() - kMargin;
  const int top = row.top() + kPadding;
  // Places buttons from the right edge inwards, last command first, and prepends them so the
  // result still reads left to right. In a row spanning 0 to 399 the last button covers 366 to 387
  // and the one before it 340 to 361, leaving 4 pixels between.
  for (qsizetype i = commands.size() - 1; i >= 0; --i) {
    out.prepend({commands[i], QRect(right - kButton + 1, top, kButton, kButton)});
    right -= kButton + 4;
  }
  return out;
}

int TransferRowDelegate::width(const QStyleOptionViewItem& option) const {
  // The status text wraps by width, so the height depends on the visible width of the list. The
  // option's rectangle serves only when the owner isn't an item view.
  if (auto* view = qobject_cast<QAbstractItemView*>(m_view)) return view->viewport()->width();
  return option.rect.width();
}

QSize TransferRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  const int w = std::max(200, width(option));
  const bool running = index.data(TransferRows::StateRole).toString() == QLatin1String("running");
  int height =
      kPadding + std::max({kButton, kIcon, QFontMetrics(Style::headline(option.font)).height()});
  if (running) height += kGap + kBarHeight;
  QTextLayout status(index.data(TransferRows::StatusRole).toString(), Style::caption(option.font));
  const int speedWidth =
      QFontMetrics(Style::caption(option.font)).horizontalAdvance(speedText(index));
  // The speed takes its width from the status text, plus 12 between them: a row of 400 with a
  // speed of 80 leaves 400 - 24 - 80 - 12 = 284. At least one caption line is kept, so the speed
  // has room even beside an empty status.
  height += kGap + std::max(layoutStatus(status, w - 2 * kMargin - speedWidth - 12),
                            QFontMetrics(Style::caption(option.font)).height());
  const QStringList files = index.data(TransferRows::FilesRole).toStringList();
  height += int(files.size()) * (QFontMetrics(smallCaption(option.font)).height() + 1);
  return {w, height + kPadding};
}

void TransferRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  // The view uses the same painter for other rows, so fonts, pens and brushes set here are put
  // back at the end.
  painter->save();
  const QRect r = option.rect;
  const QPalette& pal = option.palette;
  if (option.state & QStyle::State_HasFocus) {
    painter->fillRect(r, Style::washed(pal.color(QPalette::Highlight), Style::Wash::Medium));
  }
  // A thin line between rows.
  painter->setPen(pal.color(QPalette::Midlight));
  painter->drawLine(r.left() + kMargin, r.bottom(), r.right() - kMargin, r.bottom());

  const QColor secondary = Style::text(pal, Style::Tone::Secondary);
  const QString state = index.data(TransferRows::StateRole).toString();
  const bool running = state == QLatin1String("running");
  int y = r.top() + kPadding;
  const int lineHeight =
      std::max({kButton, kIcon, QFontMetrics(Style::headline(option.font)).height()});

  // Top line: icon, label, route, buttons.
  const QColor iconColor = toneColor(index.data(TransferRows::ToneRole).toInt(), pal);
  int x = r.left() + kMargin;
  Glyphs::icon(index.data(TransferRows::IconRole).toString(), iconColor)
      .paint(painter, QRect(x, y + (lineHeight - kIcon) / 2, kIcon, kIcon));
  x += kIcon + 8;
  const auto buttonRects = buttons(r, index);
  // The buttons come in left-to-right order, so the first one marks where the text must stop, 8
  // pixels short of it.
  const int textRight =
      (buttonRects.isEmpty() ? r.right() - kMargin : buttonRects.first().second.left()) - 8;
  const QFont head = Style::headline(option.font);
  painter->setFont(head);
  painter->setPen(pal.color(QPalette::Text));
  // The label may use half the free width, so a long one leaves room for the route, but at least
  // 40 pixels. From x = 40 to 332 that is 146.
  const QString label =
      QFontMetrics(head).elidedText(index.data(TransferRows::LabelRole).toString(), Qt::ElideRight,
                                    std::max(40, (textRight - x) / 2));
  const int labelWidth = QFontMetrics(head).horizontalAdvance(label);
  painter->drawText(QRect(x, y, labelWidth, lineHeight), Qt::AlignVCenter | Qt::AlignLeft, label);
  x += labelWidth + 10;
  painter->setFont(option.font);
  painter->setPen(secondary);
  // The label's minimum can use up the whole line in a narrow row; the route is then dropped.
  if (textRight > x) {
    // Cutting in the middle keeps both ends of the route readable.
    const QString route = option.fontMetrics.elidedText(
        index.data(TransferRows::RouteRole).toString(), Qt::ElideMiddle, textRight - x);
    painter->drawText(QRect(x, y, textRight - x, lineHeight), Qt::AlignVCenter | Qt::AlignLeft,
                      route);
  }
  for (const auto& [command, rect] : buttonRects)
    Glyphs::icon(symbol(command), pal.color(QPalette::WindowText)).paint(painter, rect);
  y += lineHeight;

  // Progress bar while running: determinate with a total, else indeterminate (a moving band).
  if (running) {
    y += kGap;
    const QRect bar(r.left() + kMargin, y, r.width() - 2 * kMargin, kBarHeight);
    painter->setPen(Qt::NoPen);
    painter->setBrush(pal.color(QPalette::Midlight));
    painter->drawRoundedRect(bar, 3, 3);
    painter->setBrush(pal.color(QPalette::Highlight));
    const QVariant share = index.data(TransferRows::FractionRole);
    // An invalid share stands for an unknown total. A valid one scales the fill: 0.25 of a
    // 376-pixel bar fills 94, and a width of 0 draws nothing.
    if (share.isValid()) {
      const int filled = int(bar.width() * share.toDouble());
      if (filled > 0)
        painter->drawRoundedRect(QRect(bar.left(), bar.top(), filled, bar.height()), 3, 3);
    } else {
      painter->setBrush(Style::washed(pal.color(QPalette::Highlight), Style::Wash::Strong));
      // A band a third of the bar wide that travels along it.
      const int width = bar.width() / 3;
      // Phase 0 puts the band just left of the bar and phase 1 just right of it, so it slides in
      // and out without a jump. With a bar of 300 and a band of 100, its offset goes from -100
      // through 100 at phase 0.5 to 300.
      const int left = bar.left() + int((bar.width() + width) * m_phase) - width;
      // Hides the part of the band that lies outside the bar.
      painter->setClipRect(bar);
      painter->drawRoundedRect(QRect(left, bar.top(), width, bar.height()), 3, 3);
      painter->setClipping(false);
    }
    y += kBarHeight;
  }

  // Status line: the status (red when failed), speed and remaining time at its end.
  y += kGap;
  const QFont cap = Style::caption(option.font);
  painter->setFont(cap);
  const QString speed = speedText(index);
  const int speedWidth = QFontMetrics(cap).horizontalAdvance(speed);
  if (!speed.isEmpty()) {
    painter->setPen(secondary);
    painter->drawText(
        QRect(r.right() - kMargin - speedWidth, y, speedWidth, QFontMetrics(cap).height()),
        Qt::AlignRight | Qt::AlignTop, speed);
  }
  QTextLayout status(index.data(TransferRows::StatusRole).toString(), cap);
  // Uses the same width sum as sizeHint, so the text breaks into the lines that were measured. The
  // layout must be built before it can be drawn.
  const int statusHeight = layoutStatus(status, r.width() - 2 * kMargin - speedWidth - 12);
  painter->setPen(state == QLatin1String("failed") ? QColor(0xD9, 0x30, 0x25) : secondary);
  status.draw(painter, QPointF(r.left() + kMargin, y));
  y += std::max(statusHeight, QFontMetrics(cap).height());

  // Files in transfer.
  const QFont small = smallCaption(option.font);
  const QFontMetrics fm(small);
  painter->setFont(small);
  painter->setPen(Style::text(pal, Style::Tone::Tertiary));
  for (const QString& line : index.data(TransferRows::FilesRole).toStringList()) {
    // Each entry is a name and a percentage split by a tab: "a.txt\t42%" gives "a.txt" and "42%".
    // Without a tab the percentage is empty.
    const QString name = line.section(u'\t', 0, 0);
    const QString percent = line.section(u'\t', 1);
    // Reserving the width of the longest percentage keeps the column in place while the numbers
    // grow.
    const int pw = fm.horizontalAdvance(QStringLiteral("100%"));
    painter->drawText(QRect(r.right() - kMargin - pw, y, pw, fm.height()),
                      Qt::AlignRight | Qt::TextDontClip, percent);
    // Names start under the label, past the icon and its gap of 8. The 16 in the width is that gap
    // plus another 8 before the percentages.
    painter->drawText(
        QRect(r.left() + kMargin + kIcon + 8, y, r.width() - 2 * kMargin - pw - kIcon - 16,
              fm.height()),
        Qt::AlignLeft | Qt::TextDontClip,
        fm.elidedText(name, Qt::ElideMiddle, r.width() - 2 * kMargin - pw - kIcon - 16));
    y += fm.height() + 1;
  }
  painter->restore();
}

// Acts on the release of the left button and tests it against freshly computed rectangles. A hit
// emits the command and answers true, so the base class doesn't see the event; other events go on
// to it.
bool TransferRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      for (const auto& [command, rect] : buttons(option.rect, index)) {
        if (rect.contains(mouse->position().toPoint())) {
          Q_EMIT commandRequested(index, command);
          return true;
        }
      }
    }
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool TransferRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (event->type() == QEvent::ToolTip) {
    for (const auto& [command, rect] : buttons(option.rect, index)) {
      if (rect.contains(event->pos())) {
        // Passing the button's rectangle lets Qt hide the tip when the pointer leaves it, so a
        // neighbouring button can show its own.
        QToolTip::showText(event->globalPos(), TransferText::help(command), view, rect);
        return true;
      }
    }
  }
  return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace vfsapp
