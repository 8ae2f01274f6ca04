/*
 * Builds the widgets that the administration sheets have in common, using the shared style, glyph
 * and text helpers. Most functions create a widget under the given parent, which owns it, and
 * leave behaviour to the caller. The table set-up and the overlay work on an existing table and
 * follow its viewport, while the bottom bar hands its parts back for the caller to connect.
 */
#include "Views/Admin/AdminParts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "Views/Widgets/ErrorText.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp::AdminParts {

// The equal stretches above and below keep the group centred vertically.
QWidget* emptyState(const QString& symbol, const QString& title, const QString& description,
                    QWidget* parent) {
  auto* panel = new QWidget(parent);
  auto* column = new QVBoxLayout(panel);
  column->addStretch(1);
  auto* mark = new QLabel(panel);
  mark->setPixmap(
      Glyphs::icon(symbol, Style::text(panel->palette(), Style::Tone::Tertiary)).pixmap(48, 48));
  mark->setAlignment(Qt::AlignCenter);
  column->addWidget(mark);
  auto* heading = Style::titleLabel(title, panel);
  heading->setAlignment(Qt::AlignCenter);
  column->addWidget(heading);
  if (!description.isEmpty()) {
    auto* text = plainText(Style::secondaryLabel(description, panel));
    text->setAlignment(Qt::AlignCenter);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
  }
  column->addStretch(1);
  return panel;
}

QWidget* spinner(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  // A range of 0 to 0 makes the bar show endless activity instead of a percentage.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedSize(64, 8);
  bar->setAccessibleName(QStringLiteral("Loading"));
  return bar;
}

// Returns the row and hands the label out through `text`, which must not be null. The row starts
// hidden, and setting the label's text doesn't show it: the caller does both.
QWidget* infoLine(QWidget* parent, QLabel** text) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* mark = new QLabel(row);
  mark->setPixmap(Glyphs::icon(QStringLiteral("info.circle"),
                               Style::text(row->palette(), Style::Tone::Secondary))
                      .pixmap(16, 16));
  layout->addWidget(mark);
  *text = plainText(Style::secondaryLabel(QString(), row));  // the service's errors as written
  (*text)->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(*text, 1);
  row->hide();
  return row;
}

QAbstractButton* symbolButton(const QString& symbol, const QString& tooltip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(Glyphs::icon(symbol));
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setAutoRaise(true);
  return button;
}

// `menuFor` is copied into the connection and called on each right click, so whatever it captures
// must live as long as the table.
void setUpTable(QTableView* table, std::function<QMenu*(int row)> menuFor) {
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setShowGrid(false);
  table->setFrameShape(QFrame::NoFrame);
  table->verticalHeader()->hide();
  table->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(table, &QTableView::customContextMenuRequested, table,
                   [table, menuFor](const QPoint& pos) {
                     const QModelIndex index = table->indexAt(pos);
                     if (!index.isValid()) return;  // no menu over the empty area
                     if (QMenu* menu = menuFor(index.row())) {
                       // The menu deletes itself on closing, so `menuFor` has to make a new one
                       // for each call.
                       menu->setAttribute(Qt::WA_DeleteOnClose);
                       // A table reports this position in viewport coordinates, so the viewport
                       // does the mapping, not the table.
                       menu->popup(table->viewport()->mapToGlobal(pos));
                     }
                   });
}

TableOverlay::TableOverlay(QTableView* table, const QString& symbol, const QString& emptyTitle)
    : QWidget(table->viewport()) {
  // Lets clicks through to the table, so its rows and context menu still work beneath the overlay.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* column = new QVBoxLayout(this);
  m_spinner = spinner(this);
  column->addWidget(m_spinner, 0, Qt::AlignCenter);
  m_empty = emptyState(symbol, emptyTitle, QString(), this);
  column->addWidget(m_empty);
  // The overlay isn't in a layout, so it watches the viewport for resizes and follows them itself.
  table->viewport()->installEventFilter(this);
}

void TableOverlay::setState(bool loading, bool empty) {
  m_spinner->setVisible(loading);
  m_empty->setVisible(empty);
  setGeometry(parentWidget()->rect());
}

// isVisibleTo asks whether the spinner would show if the overlay did, so the answer holds even
// before the window is on screen.
bool TableOverlay::showsSpinner() const { return m_spinner->isVisibleTo(this); }
bool TableOverlay::showsEmpty() const { return m_empty->isVisibleTo(this); }

bool TableOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize)
    setGeometry(parentWidget()->rect());
  // The event is passed on, so the viewport still handles its own resize.
  return QWidget::eventFilter(watched, event);
}

// Buttons are created from left to right, with `middle` called between Delete and Reload, because
// the default focus order follows creation.
BottomBar bottomBar(QVBoxLayout* column, const QString& addTip, const QString& removeTip,
                    const std::function<void(QHBoxLayout* bar)>& middle, QWidget* trailing,
                    int errorLines, QWidget* parent) {
  column->addWidget(Style::divider(parent));
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(Style::kSpacing, Style::kSpacing, Style::kSpacing, Style::kSpacing);
  BottomBar parts;
  parts.add = symbolButton(QStringLiteral("plus"), addTip, parent);
  parts.remove = symbolButton(QStringLiteral("minus"), removeTip, parent);
  bar->addWidget(parts.add);
  bar->addWidget(parts.remove);
  if (middle) middle(bar);
  parts.error = ErrorText::label(parent);
  parts.error->setFont(Style::caption(parts.error->font()));
  // Caps the label's height after the caption font is set, since the line height depends on it: 2
  // lines of 14 pixels give 2 * 14 + 2 = 30.
  parts.error->setMaximumHeight(errorLines * parts.error->fontMetrics().lineSpacing() + 2);
  parts.reload = symbolButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Reload"), parent);
  bar->addWidget(parts.error, 1);
  bar->addStretch(0);
  if (trailing) bar->addWidget(trailing);
  bar->addWidget(parts.reload);
  column->addLayout(bar);
  return parts;
}

void showError(QLabel* label, const std::optional<QString>& error) {
  label->setText(error.value_or(QString()));
  label->setVisible(error.has_value());
}

}  // namespace vfsapp::AdminParts
