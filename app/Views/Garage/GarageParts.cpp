/*
 * Builds the small widgets that Garage pages are put together from. The functions keep no state:
 * what they make belongs to the parent passed in, and a user's click goes back through the
 * callback given. accessControls combines permBox and symbolButton into one row of rights.
 * GlyphRows works on a model instead, changing how the rows look and read while the source keeps
 * its data.
 */
#include "Views/Garage/GarageParts.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Views/Widgets/CopyButton.h"
#include "Views/Widgets/ErrorText.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp::GarageParts {

QColor orange() { return QColor(0xe6, 0x7e, 0x22); }

// Returns the box and hands its layout back through `column`, which is written without a check and
// must not be null.
QGroupBox* section(const QString& title, QWidget* parent, QVBoxLayout** column) {
  auto* box = new QGroupBox(title, parent);
  *column = new QVBoxLayout(box);
  (*column)->setSpacing(Style::kSpacing);
  return box;
}

QWidget* valueRow(const QString& label, const QString& value, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(label, row));
  layout->addStretch(1);
  auto* text = plainLabel(value, row);
  // Set so that the value can be marked and copied with the mouse.
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text->setAccessibleName(label);
  layout->addWidget(text);
  return row;
}

QLabel* footer(const QString& text, QWidget* parent) { return Style::captionLabel(text, parent); }

// `secret` goes to the copy button alone; the label receives the full value either way. The
// label's text also serves as the value's object name, so two credentials on one page need
// different labels to be found apart.
QWidget* credential(const QString& label, const QString& value, bool secret, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(Style::captionLabel(label, box));
  auto* row = new QHBoxLayout;
  auto* text = new Style::ValueLabel(value, box);
  text->setAccessibleName(label);
  text->setObjectName(label);
  row->addWidget(text, 1);
  auto* copy = new CopyButton(value, secret, box);
  copy->setText(QStringLiteral("Copy"));
  copy->setToolButtonStyle(Qt::ToolButtonTextOnly);
  copy->setAccessibleName(QStringLiteral("Copy ") + label);
  row->addWidget(copy);
  column->addLayout(row);
  return box;
}

QPushButton* destructiveButton(const QString& text, QWidget* parent) {
  auto* button =
      new QPushButton(Glyphs::icon(QStringLiteral("trash"), ErrorText::color()), text, parent);
  return button;
}

QAbstractButton* symbolButton(const QString& symbol, const QString& tooltip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(Glyphs::icon(symbol));
  button->setAutoRaise(true);
  button->setToolTip(plainToolTip(tooltip));
  button->setAccessibleName(tooltip);
  return button;
}

QCheckBox* permBox(const QString& label, bool on, std::function<void(bool)> changed,
                   QWidget* parent) {
  auto* box = new QCheckBox(label, parent);
  box->setChecked(on);
  // Uses clicked, which setChecked doesn't emit, so putting the box back can't call this again.
  // For a box that is off, a click arrives with now = true, the box returns to off, and
  // changed(true) is called.
  QObject::connect(box, &QCheckBox::clicked, box, [box, on, changed](bool now) {
    // The box keeps what Garage said until the reload that follows the change.
    box->setChecked(on);
    changed(now);
  });
  return box;
}

// Adds the three rights and the remove button to a row the caller owns. `toggled` gets the right's
// position: 0 for read, 1 for write, 2 for owner. A caller that reads the number depends on the
// order of this table.
void accessControls(QHBoxLayout* row, const QString& prefix, const garage::GPerms& perms,
                    std::function<void(int flag, bool on)> toggled, const QString& removeName,
                    const QString& removeTip, std::function<void()> remove, QWidget* parent) {
  const std::pair<const char*, bool> flags[] = {
      {"Read", perms.read}, {"Write", perms.write}, {"Owner", perms.owner}};
  for (int flag = 0; flag < 3; ++flag) {
    const QString label = QString::fromLatin1(flags[flag].first);
    QCheckBox* check = permBox(
        label, flags[flag].second, [toggled, flag](bool on) { toggled(flag, on); }, parent);
    // A prefix of "bucket:7" gives "bucket:7:read", "bucket:7:write" and "bucket:7:owner".
    check->setObjectName(prefix + QLatin1Char(':') + label.toLower());
    row->addWidget(check);
  }
  QAbstractButton* minus = symbolButton(QStringLiteral("minus.circle"), removeTip, parent);
  minus->setObjectName(removeName);
  // With `parent` as the context, the connection ends when the parent is deleted, so `remove`
  // isn't called after that.
  QObject::connect(minus, &QAbstractButton::clicked, parent, [remove] { remove(); });
  row->addWidget(minus);
}

QWidget* iconNote(const QString& symbol, QColor color, const QString& text, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* mark = new QLabel(row);
  mark->setPixmap(Glyphs::icon(symbol, color).pixmap(16, 16));
  // Aligned to the top so that the mark stays beside the first line when the text wraps.
  layout->addWidget(mark, 0, Qt::AlignTop);
  auto* label = Style::captionLabel(text, row);
  layout->addWidget(label, 1);
  return row;
}

// The icon is made once here and shared by all rows. An empty `dimmed` is allowed and dims none.
GlyphRows::GlyphRows(const QString& symbol, std::function<bool(int)> dimmed, QObject* parent)
    : QIdentityProxyModel(parent), m_icon(Glyphs::rowIcon(symbol)), m_dimmed(std::move(dimmed)) {}

// Answers for the roles it changes and passes the rest to the source.
QVariant GlyphRows::data(const QModelIndex& index, int role) const {
  if (role == Qt::DecorationRole && index.column() == 0) return m_icon;
  // The row given to m_dimmed is also the source's row, because the proxy keeps the order. A row
  // that isn't dimmed falls through to the source's own colour.
  if (role == Qt::ForegroundRole && m_dimmed && m_dimmed(index.row()))
    return Style::text(QPalette(), Style::Tone::Secondary);
  // Names come from the cluster: their direction overrides and line breaks show, never apply.
  if (role == Qt::DisplayRole)
    return visibleName(QIdentityProxyModel::data(index, role).toString());
  // An empty tip becomes an invalid value, which Qt takes as no tooltip. Otherwise visibleName
  // comes first, so the tip shows the same marks as the row.
  if (role == Qt::ToolTipRole) {
    const QString tip = QIdentityProxyModel::data(index, role).toString();
    return tip.isEmpty() ? QVariant() : QVariant(plainToolTip(visibleName(tip)));
  }
  return QIdentityProxyModel::data(index, role);
}

}  // namespace vfsapp::GarageParts
