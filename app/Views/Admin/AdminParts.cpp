#include "Views/Admin/AdminParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp::AdminParts {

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
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedSize(64, 8);
  bar->setAccessibleName(QStringLiteral("Loading"));
  return bar;
}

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

}  // namespace vfsapp::AdminParts
