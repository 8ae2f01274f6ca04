/*
 * Paints and sizes the sidebar's rows from the records the model holds, looked up by row number on
 * each call. Painting lays down the selection, drop and focus marks first and then branches on the
 * row's kind for its icon, title and trailing parts. The chevron and action rectangles are static
 * functions so that the list can test clicks against the same geometry that is painted here. The
 * hover and drop rows are plain numbers set from outside; changing them repaints nothing by
 * itself.
 */
#include "Views/Sidebar/SidebarDelegate.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include "Looks/SidebarLook.h"
#include "Models/SidebarModel.h"
#include "Stores/AccentStore.h"
#include "Views/Sidebar/LookIconPainter.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

namespace {

constexpr int kLead = 8;   // the list's own leading margin
constexpr int kIcon = 18;  // the icon's frame

QColor secondary(const QPalette& palette) { return Style::text(palette, Style::Tone::Secondary); }

void drawGlyph(QPainter* p, const QRect& box, const QString& symbol, const QColor& color,
               int pixelSize) {
  // A symbol without a code point of its own falls back to a fixed one, so there is still a
  // character to draw.
  const char32_t cp = Glyphs::codepoint(symbol).value_or(0xe8fd);
  QFont font(Glyphs::fontFamily());
  font.setPixelSize(pixelSize);
  p->save();
  p->setFont(font);
  p->setPen(color);
  p->drawText(box, Qt::AlignCenter, QString::fromUcs4(&cp, 1));
  p->restore();
}

// Both states use the one right-pointing glyph. Moving the box's centre to the origin, turning by
// 90 degrees and moving back makes it point down in place; without the two moves it would swing
// around the painter's origin.
void drawChevron(QPainter* p, const QRect& box, bool expanded, const QColor& color) {
  p->save();
  p->translate(box.center());
  if (expanded) p->rotate(90);
  p->translate(-box.center());
  drawGlyph(p, box, QStringLiteral("chevron.right"), color, 14);
  p->restore();
}

// The desktop entry's Icon=: an absolute path, or a name the icon theme knows.
QIcon appIcon(const SidebarRow& row) {
  // The null icon returned here is what paint() tests for before it falls back to a glyph.
  if (row.icon.isEmpty()) return {};
  if (QFileInfo(row.icon).isAbsolute()) return QIcon(row.icon);
  return QIcon::fromTheme(row.icon);
}

}  // namespace

SidebarDelegate::SidebarDelegate(const SidebarModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model) {}

QColor SidebarDelegate::accent() {
  // A choice that yields no colour leaves the decision to the desktop palette.
  if (auto c = AccentStore::color(AccentStore::shared().choice())) return *c;
  return QApplication::palette().color(QPalette::Highlight);
}

// Groups and application folders have the chevron in front of the icon, sections near the right
// edge; other kinds get a null rectangle. In a row from 0 to 199 with no inset, a group's chevron
// covers 8 to 21 and a section's 177 to 190.
QRect SidebarDelegate::chevronRect(const SidebarRow& row, const QRect& rect) {
  const int x = rect.left() + kLead + row.inset;
  switch (row.kind) {
    case SidebarRow::Kind::Group:
    case SidebarRow::Kind::AppFolder:
      return QRect(x, rect.center().y() - 7, 14, 14);
    case SidebarRow::Kind::Section:
      return QRect(rect.right() - 22, rect.center().y() - 7, 14, 14);
    default:
      return {};
  }
}

// Keeps the action clear of the section's chevron. With a right edge of 199 and a text 40 wide,
// the width is 46 and the area covers 121 to 166, while the chevron starts at 177. The font must
// be the one the row is painted with, or clicks and text drift apart.
QRect SidebarDelegate::actionRect(const SidebarRow& row, const QRect& rect, const QFont& font) {
  if (row.action.isEmpty()) return {};
  const QFont caption = Style::caption(font);
  const int w = QFontMetrics(caption).horizontalAdvance(row.action) + 6;
  return QRect(rect.right() - 10 - 22 - w, rect.top() + 2, w, rect.height() - 4);
}

// Heights follow the font. With a line height of 16 a section gets 30, a note 40 (its title wraps,
// so it has room for two lines) and other rows 28; the minimum of 28 gives way once a line is
// taller than 18.
QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  const SidebarRow& row = m_model.at(index.row());
  const int line = option.fontMetrics.height();
  if (row.kind == SidebarRow::Kind::Section) return QSize(200, line + 14);
  if (row.kind == SidebarRow::Kind::Note) return QSize(200, line * 2 + 8);
  return QSize(200, qMax(28, line + 10));
}

void SidebarDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  const SidebarRow& row = m_model.at(index.row());
  const QRect r = option.rect;
  const QPalette& pal = option.palette;
  const bool selected = option.state & QStyle::State_Selected;
  const bool hovered = index.row() == m_hoverRow;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);

  if (selected) {
    // The wash is weaker when the row has no focus and its window is not active.
    const QColor bg = Style::washed(
        accent(), (option.state & QStyle::State_HasFocus) || (option.state & QStyle::State_Active)
                      ? Style::Wash::Strong
                      : Style::Wash::Medium);
    QPainterPath path;
    path.addRoundedRect(QRectF(r).adjusted(4, 1, -4, -1), 6, 6);
    p->fillPath(path, bg);
  }
  if (index.row() == m_dropRow) {
    p->setPen(QPen(accent(), 2));
    p->drawRoundedRect(QRectF(r).adjusted(7, 1, -7, -1), 7, 7);
  }
  // Marks the focused row only where no selection fill shows it already. The half-pixel insets
  // centre the 1-pixel pen on whole pixels, which keeps it sharp under antialiasing.
  if (option.state & QStyle::State_HasFocus && !selected) {
    p->setPen(QPen(Style::toned(accent(), Style::Tone::Tertiary), 1, Qt::DotLine));
    p->drawRoundedRect(QRectF(r).adjusted(4.5, 1.5, -4.5, -1.5), 6, 6);
  }

  const QColor text = row.secondary ? secondary(pal) : pal.color(QPalette::WindowText);
  QFont font = option.font;
  const QFont caption = Style::caption(font);
  int x = r.left() + kLead + row.inset;
  // The row's own colour wins; without a usable one, the row's tint picks between accent and
  // secondary.
  const auto tint = [&]() -> QColor {
    if (auto c = SidebarLook::color(row.color)) return *c;
    return row.tint == SidebarRow::Tint::Accent ? accent() : secondary(pal);
  };
  // Returns the right limit left for the title. With a limit of 189 and a text 20 wide, the text
  // starts at 169 and the title must end by 163; an empty text gives the limit back unchanged.
  const auto drawTrailing = [&](int right) {
    if (row.trailing.isEmpty()) return right;
    p->setFont(caption);
    p->setPen(secondary(pal));
    const int w = QFontMetrics(caption).horizontalAdvance(row.trailing);
    p->drawText(QRect(right - w, r.top(), w, r.height()), Qt::AlignVCenter | Qt::AlignRight,
                row.trailing);
    return right - w - 6;
  };
  const auto drawTitle = [&](int left, int right, const QFont& f, const QColor& c) {
    p->setFont(f);
    p->setPen(c);
    // In a very narrow row the right limit can fall left of the start, so the width for eliding is
    // held at zero or more.
    const QString elided =
        QFontMetrics(f).elidedText(row.title, Qt::ElideRight, qMax(0, right - left));
    p->drawText(QRect(left, r.top(), right - left, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                elided);
  };

  // Each case leaves by break, not return, so that the restore() matching the save() above is
  // reached.
  switch (row.kind) {
    case SidebarRow::Kind::Section: {
      QFont bold = caption;
      bold.setBold(true);
      drawTitle(r.left() + kLead, r.right() - 24, bold, secondary(pal));
      // The chevron and the action show only under the pointer; the list's press handler checks
      // the same hover row before it takes a click on the action.
      if (hovered) drawChevron(p, chevronRect(row, r), row.expanded, secondary(pal));
      if (hovered && !row.action.isEmpty()) {
        p->setFont(caption);
        p->setPen(accent());
        p->drawText(actionRect(row, r, font), Qt::AlignCenter, row.action);
      }
      break;
    }
    case SidebarRow::Kind::Connection: {
      const QRect icon(x, r.center().y() - kIcon / 2, kIcon, kIcon);
      paintLookIcon(*p, icon, LookIcon{row.icon, 14}, tint());
      // QRect::right() is the last pixel inside, hence the + 1: an icon from 8 to 25 puts the
      // title at 34.
      drawTitle(icon.right() + 1 + 8, r.right() - 8, font, text);
      break;
    }
    case SidebarRow::Kind::Group: {
      drawChevron(p, chevronRect(row, r), row.expanded, secondary(pal));
      const QRect icon(x + 14 + 4, r.center().y() - kIcon / 2, kIcon, kIcon);
      paintLookIcon(*p, icon, LookIcon{row.icon, 14}, tint());
      const int right = drawTrailing(r.right() - 10);
      drawTitle(icon.right() + 1 + 4, right, font, text);
      break;
    }
    case SidebarRow::Kind::AppFolder: {
      // Unlike a group, a folder may have no chevron, but its 14 pixels plus a gap of 4 stay
      // reserved so that icons line up.
      if (row.showsChevron) drawChevron(p, chevronRect(row, r), row.expanded, secondary(pal));
      const QRect frame(x + 14 + 4, r.center().y() - kIcon / 2, kIcon, kIcon);
      const QIcon icon = appIcon(row);
      if (!icon.isNull())
        icon.paint(p, frame.adjusted(-2, -2, 2, 2));
      else
        drawGlyph(p, frame, QStringLiteral("app"), secondary(pal), 16);
      const int right = drawTrailing(r.right() - 10);
      drawTitle(frame.right() + 1 + 4, right, font, text);
      break;
    }
    case SidebarRow::Kind::Note: {
      p->setFont(caption);
      p->setPen(secondary(pal));
      p->drawText(r.adjusted(kLead + 4, 2, -8, -2),
                  Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, row.title);
      break;
    }
    case SidebarRow::Kind::AddButton: {
      const QRect icon(x, r.center().y() - kIcon / 2, kIcon, kIcon);
      drawGlyph(p, icon, row.icon, hovered ? accent() : secondary(pal), 16);
      drawTitle(icon.right() + 1 + 6, r.right() - 8, font, hovered ? accent() : secondary(pal));
      break;
    }
    case SidebarRow::Kind::Activity: {
      const QRect icon(x, r.center().y() - kIcon / 2, kIcon, kIcon);
      drawGlyph(p, icon, row.icon, accent(), 16);
      int right = r.right() - 10;
      if (!row.trailing.isEmpty()) {
        p->setFont(caption);
        // The minimum of 18 keeps the badge wider than its height of 16: a text 7 wide gives 18,
        // one 20 wide gives 30. The radius of 8, half the height, rounds the ends fully.
        const int w = qMax(18, QFontMetrics(caption).horizontalAdvance(row.trailing) + 10);
        const QRect badge(right - w, r.center().y() - 8, w, 16);
        QPainterPath pill;
        pill.addRoundedRect(badge, 8, 8);
        p->fillPath(pill, Style::washed(pal.color(QPalette::WindowText), Style::Wash::Medium));
        p->setPen(pal.color(QPalette::WindowText));
        p->drawText(badge, Qt::AlignCenter, row.trailing);
        // The title is elided ahead of the badge instead of running beneath it.
        right = badge.left() - 6;
      }
      drawTitle(icon.right() + 1 + 8, right, font, text);
      break;
    }
  }
  p->restore();
}

}  // namespace vfsapp
