/*
 * Builds the dialogs that edit the icon, color and place of a connection or a group, out of two
 * reusable pickers. LookSheetRules supplies the starting values and takes the result; in between,
 * the choices live in the widgets, and values() gathers them when needed. A change of group or
 * color runs updateTint(), which works out the inherited color and hands it to the color picker
 * and the resulting tint to the icon picker. The sidebar store is given the new values when the
 * user confirms, so Cancel just closes the dialog.
 */
#include "Views/Sidebar/LookSheets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Looks/CustomIcons.h"
#include "Looks/SidebarLook.h"
#include "Stores/ConnectionsStore.h"
#include "Stores/SidebarStore.h"
#include "Views/Sidebar/LookIconPainter.h"
#include "Views/Sidebar/SidebarDelegate.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

namespace {

QColor secondary() { return Style::text(QApplication::palette(), Style::Tone::Secondary); }

// A 30 × 26 cell: the look icon over a rounded rectangle, filled with the tint when selected.
QIcon cellPicture(const QString& look, bool selected, const QColor& tint, qreal dpr) {
  // The pixmap has device pixels (60 × 52 at a ratio of 2), but once the ratio is set the painter
  // works in the 30 × 26 logical units used below.
  QPixmap pixmap(QSize(30, 26) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, 30, 26), 6, 6);
  const QColor fill = selected ? tint : Style::washed(secondary(), Style::Wash::Light);
  p.fillPath(path, fill);
  paintLookIcon(p, QRectF(0, 0, 30, 26), LookIcon{look, 14}, selected ? QColor(Qt::white) : tint);
  p.end();
  return QIcon(pixmap);
}

// Draws one round swatch in one of two forms. The inherit form is a pale disc with a dashed ring,
// and a dot in the middle when chosen; a color of its own is a full disc, with a white ring when
// chosen.
QIcon swatchPicture(const QColor& color, bool chosen, bool inherit, qreal dpr) {
  QPixmap pixmap(QSize(18, 18) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF all(0, 0, 18, 18);
  if (inherit) {
    p.setBrush(Style::toned(color, Style::Tone::Quaternary));
    p.setPen(Qt::NoPen);
    p.drawEllipse(all);
    QPen dashed(color, 1.5);
    // Qt counts dash lengths in pen widths, so dividing by the 1.5 pen gives dashes of 2.5 and
    // gaps of 2 logical pixels.
    dashed.setDashPattern({2.5 / 1.5, 2 / 1.5});
    p.setPen(dashed);
    p.setBrush(Qt::NoBrush);
    // The inset is half the pen's width, which keeps the whole stroke inside the 18 × 18 pixmap
    // instead of cutting its outer half off.
    p.drawEllipse(all.adjusted(0.75, 0.75, -0.75, -0.75));
    if (chosen) {
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      // An inset of 6 on both sides leaves a dot 18 - 12 = 6 wide.
      p.drawEllipse(all.adjusted(6, 6, -6, -6));
    }
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(all);
    if (chosen) {
      p.setPen(QPen(QColor(Qt::white), 2));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(all.adjusted(4, 4, -4, -4));
    }
    // A hairline edge, drawn over the disc whether chosen or not, so that a pale color still
    // stands out from a pale background.
    p.setPen(QPen(Style::washed(QColor(Qt::black), Style::Wash::Medium), 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(all.adjusted(0.25, 0.25, -0.25, -0.25));
  }
  p.end();
  return QIcon(pixmap);
}

QToolButton* plainButton(QWidget* parent, QSize size) {
  auto* b = new QToolButton(parent);
  b->setAutoRaise(true);
  b->setFixedSize(size);
  // The icon is as large as the button, so the painted picture is the button's whole face; the
  // style sheet removes the border and padding that would shrink it.
  b->setIconSize(size);
  b->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
  return b;
}

QString capitalised(const QString& s) { return s.isEmpty() ? s : s.left(1).toUpper() + s.mid(1); }

}  // namespace

// ---- LookIconPicker ----

LookIconPicker::LookIconPicker(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  m_grid = new QWidget(this);
  auto* grid = new QGridLayout(m_grid);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(6);
  column->addWidget(m_grid);
  m_error = new QLabel(this);
  m_error->setObjectName(QStringLiteral("lookIconError"));
  m_error->setFont(Style::caption(m_error->font()));
  m_error->setStyleSheet(QStringLiteral("color: #d70015;"));
  m_error->setWordWrap(true);
  m_error->hide();
  column->addWidget(m_error);
  // The image button is made once and kept out of m_cells, so rebuild() can delete the cells and
  // merely move this button to the new end of the grid.
  m_imageButton = plainButton(m_grid, QSize(30, 26));
  m_imageButton->setToolTip(QStringLiteral("Choose Image… (PNG, SVG or JPEG)"));
  m_imageButton->setAccessibleName(QStringLiteral("Choose Image"));
  connect(m_imageButton, &QToolButton::clicked, this, [this] {
    const QString path = QFileDialog::getOpenFileName(
        this,
        QStringLiteral("Choose a PNG, SVG or JPEG for the sidebar. A square image looks best."),
        QString(), QStringLiteral("Images (*.png *.svg *.jpg *.jpeg *.PNG *.SVG *.JPG *.JPEG)"));
    if (path.isEmpty()) {  // cancelled: no error any more
      m_error->hide();
      return;
    }
    importImage(path);
  });
}

// A file that can't be imported leaves the current icon as it was and shows the reason. One that
// can goes through setIcon() like a click on a cell, so listeners hear of it the same way.
void LookIconPicker::importImage(const QString& path) {
  const CustomIcons::Imported result = CustomIcons::importFile(path);
  if (!result.ok()) {
    m_error->setText(result.error);
    m_error->show();
    return;
  }
  m_error->hide();
  setIcon(*result.lookName);
}

// Replaces what is offered without touching the chosen icon. A chosen name that isn't in the list,
// and isn't an image, simply has no cell marked.
void LookIconPicker::setIcons(const QStringList& icons) {
  m_icons = icons;
  rebuild();
}

void LookIconPicker::setIcon(const QString& icon) {
  // Choosing the same icon again is silent once cells exist. While the grid is still empty the
  // call goes on and emits iconChanged even for an equal name.
  if (m_icon == icon && !m_cells.isEmpty()) return;
  const bool wasImage = m_icon.startsWith(QLatin1String("image:"));
  m_icon = icon;
  // An imported image has a cell of its own only while it is chosen, so moving to or from one
  // changes the number of cells. Between two ordinary symbols the cells stay and are just redrawn.
  if (wasImage || icon.startsWith(QLatin1String("image:")))
    rebuild();
  else
    refresh();
  Q_EMIT iconChanged(icon);
}

// Only the pictures change: no cell is remade and no signal is sent, so a sheet can call this from
// its own change handlers without starting a loop.
void LookIconPicker::setTint(const QColor& tint) {
  m_tint = tint;
  refresh();
}

void LookIconPicker::rebuild() {
  auto* grid = static_cast<QGridLayout*>(m_grid->layout());
  qDeleteAll(m_cells);
  m_cells.clear();
  QStringList shown = m_icons;
  // The chosen image comes first, ahead of the offered symbols: ten symbols and an image make
  // eleven cells.
  if (m_icon.startsWith(QLatin1String("image:"))) shown.prepend(m_icon);
  int i = 0;
  for (const QString& look : shown) {
    QToolButton* cell = plainButton(m_grid, QSize(30, 26));
    const QString tip =
        look.startsWith(QLatin1String("image:")) ? QStringLiteral("Your image") : look;
    cell->setToolTip(tip);
    cell->setAccessibleName(tip);
    // refresh() reads the look name back from this property, as the tooltip of an image cell says
    // "Your image" instead.
    cell->setProperty("look", look);
    cell->setCheckable(true);
    connect(cell, &QToolButton::clicked, this, [this, look] { setIcon(look); });
    // Eight cells to a row: the cell with i = 10 lands in row 1, column 2.
    grid->addWidget(cell, i / 8, i % 8);
    m_cells << cell;
    ++i;
  }
  // After the loop i is the first free place. Adding a widget that the layout already holds moves
  // it there, so the button doesn't appear twice.
  grid->addWidget(m_imageButton, i / 8, i % 8);
  refresh();
}

// Redraws every cell and the image button from m_icon, m_tint and the current pixel ratio. It
// emits nothing, and it must run after any change to those members for the change to be seen.
void LookIconPicker::refresh() {
  // Until a sheet has set a tint the color is invalid, and the accent color is used.
  const QColor tint = m_tint.isValid() ? m_tint : SidebarDelegate::accent();
  const qreal dpr = devicePixelRatioF();
  for (QToolButton* cell : m_cells) {
    const QString look = cell->property("look").toString();
    cell->setChecked(look == m_icon);
    cell->setIcon(cellPicture(look, look == m_icon, tint, dpr));
  }
  QPixmap pixmap(QSize(30, 26) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPen dashed(Style::washed(secondary(), Style::Wash::Strong), 1);
  dashed.setDashPattern({3, 3});
  p.setPen(dashed);
  // Half a pixel of inset puts the 1 wide line wholly inside the 30 × 26 area, hence 29 × 25.
  p.drawRoundedRect(QRectF(0.5, 0.5, 29, 25), 6, 6);
  p.end();
  QPixmap glyph =
      Glyphs::icon(QStringLiteral("photo.badge.plus"), secondary()).pixmap(QSize(16, 16), dpr);
  QPainter q(&pixmap);
  // Centres the 16 × 16 glyph: (30 - 16) / 2 = 7 across and (26 - 16) / 2 = 5 down.
  q.drawPixmap(QPointF(7, 5), glyph);
  q.end();
  m_imageButton->setIcon(QIcon(pixmap));
}

// ---- LookColorPicker ----

LookColorPicker::LookColorPicker(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  m_inherit = plainButton(this, QSize(18, 18));
  m_inherit->setAccessibleName(QStringLiteral("No color of its own"));
  // An empty name is how the picker says that the item has no color of its own and takes the
  // inherited one.
  connect(m_inherit, &QToolButton::clicked, this, [this] { setColor(QString()); });
  row->addWidget(m_inherit);
  row->addWidget(Style::divider(this, Qt::Vertical));
  for (const auto& [name, color] : SidebarLook::colors()) {
    QToolButton* s = plainButton(this, QSize(18, 18));
    s->setToolTip(capitalised(name));
    s->setAccessibleName(capitalised(name));
    // A structured binding can't portably be captured by a lambda before C++20, so the name is
    // copied into a plain variable first.
    const QString n = name;
    connect(s, &QToolButton::clicked, this, [this, n] { setColor(n); });
    row->addWidget(s);
    // Swatches are appended in the order of SidebarLook::colors(); refresh() relies on this to
    // pair them by index.
    m_swatches << s;
  }
  row->addStretch(1);
  refresh();
}

void LookColorPicker::setColor(const QString& color) {
  // An unchanged color stops here, so clicking the chosen swatch again sends no signal and no
  // second tint update.
  if (m_color == color) return;
  m_color = color;
  refresh();
  Q_EMIT colorChanged(color);
}

// Changes what the inherit swatch looks like and says, not which swatch is chosen. As it emits
// nothing, updateTint() may call it while handling colorChanged.
void LookColorPicker::setInherited(const QColor& color, const QString& help) {
  m_inherited = color;
  m_inherit->setToolTip(help);
  refresh();
}

void LookColorPicker::refresh() {
  const qreal dpr = devicePixelRatioF();
  m_inherit->setIcon(swatchPicture(m_inherited.isValid() ? m_inherited : secondary(),
                                   m_color.isEmpty(), true, dpr));
  for (int i = 0; i < m_swatches.size(); ++i) {
    const auto& [name, color] = SidebarLook::colors()[i];
    m_swatches[i]->setIcon(swatchPicture(color, m_color == name, false, dpr));
  }
}

// ---- ConnectionLookSheet ----

ConnectionLookSheet::ConnectionLookSheet(SidebarStore& sidebar, const ConnectionsStore& connections,
                                         ConnectionItem connection, QWidget* parent)
    : QDialog(parent), m_sidebar(sidebar), m_connection(std::move(connection)) {
  setWindowTitle(QStringLiteral("Change Icon & Color"));
  setObjectName(QStringLiteral("connectionLookSheet"));
  setWindowModality(Qt::WindowModal);
  setFixedWidth(440);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(12);
  column->addWidget(Style::titleLabel(m_connection.name, this));
  auto* form = new QFormLayout;
  SidebarStore& store = sidebar;
  // The connection parameter has been moved into m_connection by now, so the constructor reads the
  // member from here on.
  const LookSheetRules::Values start = LookSheetRules::connectionStart(store, m_connection);
  // Connections from rclone get no group choice: m_group stays null, and values() falls back on
  // the group the store has for them.
  if (m_connection.source != QLatin1String("rclone")) {
    m_group = new QComboBox(this);
    m_group->setAccessibleName(QStringLiteral("Group"));
    m_group->addItem(QStringLiteral("None"), QString());
    for (const QString& g : store.groupsInTreeOrder(connections.records()))
      m_group->addItem(store.groupPath(g), g);
    // The items show the group's path but carry its name as data. findData() gives -1 for a group
    // that isn't listed, which qMax turns into 0, the "None" entry.
    m_group->setCurrentIndex(qMax(0, m_group->findData(start.group)));
    // Connected after filling and selecting, because both can change the index, and updateTint()
    // uses the pickers, which don't exist yet.
    connect(m_group, &QComboBox::currentIndexChanged, this, &ConnectionLookSheet::updateTint);
    form->addRow(QStringLiteral("Group"), m_group);
  }
  m_icons = new LookIconPicker(this);
  m_icons->setIcons(LookSheetRules::connectionIcons(m_connection));
  m_icons->setIcon(start.icon);
  form->addRow(QStringLiteral("Icon"), m_icons);
  m_colors = new LookColorPicker(this);
  m_colors->setColor(start.color);
  connect(m_colors, &LookColorPicker::colorChanged, this, &ConnectionLookSheet::updateTint);
  form->addRow(QStringLiteral("Color"), m_colors);
  column->addLayout(form);
  auto* buttons = new QHBoxLayout;
  m_reset = new QPushButton(QStringLiteral("Reset"), this);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_save = new QPushButton(QStringLiteral("Save"), this);
  m_save->setDefault(true);
  buttons->addWidget(m_reset);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(m_save);
  column->addLayout(buttons);
  // Reset puts the connection's own symbol back and clears the color in the pickers only. The
  // group choice stays, and nothing is stored until Save.
  connect(m_reset, &QPushButton::clicked, this, [this] {
    m_icons->setIcon(m_connection.symbol());
    m_colors->setColor(QString());
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_save, &QPushButton::clicked, this, [this] {
    LookSheetRules::saveConnection(m_sidebar, m_connection, values());
    accept();
  });
  // The first tint is set by hand, since the starting values were put in before the signals were
  // connected.
  updateTint();
}

LookSheetRules::Values ConnectionLookSheet::values() const {
  LookSheetRules::Values v;
  v.icon = m_icons->icon();
  v.color = m_colors->color();
  v.group =
      m_group ? m_group->currentData().toString() : m_sidebar.groupOf().value(m_connection.id);
  return v;
}

// Works out the color the connection would get from the group now selected, which need not be the
// stored one, so the preview follows the combo box. With no group selected the store is asked with
// nullopt.
void ConnectionLookSheet::updateTint() {
  const QString group = values().group;
  const auto inherited =
      m_sidebar.inheritedColor(group.isEmpty() ? std::nullopt : std::optional(group));
  // When nothing is inherited, or the name isn't a known color, the accent color is shown; the
  // same fallback serves an own color below.
  const QColor inheritedColor = SidebarLook::color(inherited).value_or(SidebarDelegate::accent());
  m_colors->setInherited(inheritedColor, LookSheetRules::connectionInheritHelp(inherited));
  const QString own = m_colors->color();
  m_icons->setTint(own.isEmpty() ? inheritedColor
                                 : SidebarLook::color(own).value_or(SidebarDelegate::accent()));
}

// ---- GroupSheet ----

GroupSheet::GroupSheet(SidebarStore& sidebar, const ConnectionsStore& connections,
                       GroupPrompt prompt, QWidget* parent)
    : QDialog(parent), m_sidebar(sidebar), m_connections(connections), m_prompt(std::move(prompt)) {
  // The optional renaming holds the name of the group being edited; when it is empty the sheet
  // makes a new group, and titles, button text and the note follow from that.
  setWindowTitle(m_prompt.renaming ? QStringLiteral("Edit Group") : QStringLiteral("New Group"));
  setObjectName(QStringLiteral("groupSheet"));
  setWindowModality(Qt::WindowModal);
  setFixedWidth(440);
  SidebarStore& store = sidebar;
  const auto& listed = connections.records();
  const LookSheetRules::Values start = LookSheetRules::groupStart(store, m_prompt);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(12);
  column->addWidget(Style::titleLabel(m_prompt.renaming
                                          ? QStringLiteral("Edit ") + *m_prompt.renaming
                                          : QStringLiteral("New Group"),
                                      this));
  auto* form = new QFormLayout;
  m_name = new QLineEdit(m_prompt.renaming.value_or(QString()), this);
  m_name->setPlaceholderText(QStringLiteral("e.g. Clients"));
  m_name->setAccessibleName(QStringLiteral("Name"));
  form->addRow(QStringLiteral("Name"), m_name);
  const QStringList parents = LookSheetRules::parentsOffered(store, m_prompt, listed);
  // With no parent to offer the combo box is left out, and values() then reports an empty group.
  if (!parents.isEmpty()) {
    m_parent = new QComboBox(this);
    m_parent->setAccessibleName(QStringLiteral("Inside"));
    m_parent->addItem(QStringLiteral("Top Level"), QString());
    for (const QString& g : parents) m_parent->addItem(store.groupPath(g), g);
    m_parent->setCurrentIndex(qMax(0, m_parent->findData(start.group)));
    // As in the connection sheet, this waits until the box is filled, because updateTint() needs
    // both pickers.
    connect(m_parent, &QComboBox::currentIndexChanged, this, &GroupSheet::updateTint);
    form->addRow(QStringLiteral("Inside"), m_parent);
  }
  m_icons = new LookIconPicker(this);
  m_icons->setIcons(LookSheetRules::groupIcons());
  m_icons->setIcon(start.icon);
  form->addRow(QStringLiteral("Icon"), m_icons);
  m_colors = new LookColorPicker(this);
  m_colors->setColor(start.color);
  connect(m_colors, &LookColorPicker::colorChanged, this, &GroupSheet::updateTint);
  form->addRow(QStringLiteral("Color"), m_colors);
  // The checkbox appears only if the group has something inside; otherwise m_inside stays null and
  // saving passes false.
  if (LookSheetRules::insideCount(store, m_prompt, listed) >= 1) {
    m_inside = new QCheckBox(QStringLiteral("Use this color for everything inside"), this);
    form->addRow(QString(), m_inside);
  }
  column->addLayout(form);
  if (!m_prompt.renaming) {
    auto* note = Style::captionLabel(
        QStringLiteral("Drag connections and groups onto the group in the sidebar."), this);
    column->addWidget(note);
  }
  auto* buttons = new QHBoxLayout;
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_confirm =
      new QPushButton(m_prompt.renaming ? QStringLiteral("Save") : QStringLiteral("Create"), this);
  m_confirm->setDefault(true);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(m_confirm);
  column->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_name, &QLineEdit::textChanged, this, &GroupSheet::updateConfirm);
  connect(m_confirm, &QPushButton::clicked, this, [this] {
    // The button's state dates from the last edit of the name, while the store may have changed
    // since, so the rule is checked again before saving.
    if (!LookSheetRules::canConfirm(m_sidebar, m_prompt, m_name->text())) return;
    LookSheetRules::saveGroup(m_sidebar, m_prompt, m_name->text(), values(),
                              m_inside && m_inside->isChecked(), m_connections.records());
    accept();
  });
  // Both run last because they use the pickers, the name field and the confirm button, which must
  // exist by then.
  updateTint();
  updateConfirm();
}

LookSheetRules::Values GroupSheet::values() const {
  LookSheetRules::Values v;
  v.icon = m_icons->icon();
  v.color = m_colors->color();
  v.group = m_parent ? m_parent->currentData().toString() : QString();
  return v;
}

// The inherited color comes from the chosen parent, not from the group itself. Where a connection
// falls back on the accent color, a group falls back on the secondary text color.
void GroupSheet::updateTint() {
  const QString parent = values().group;
  const auto inherited =
      m_sidebar.inheritedColor(parent.isEmpty() ? std::nullopt : std::optional(parent));
  const QColor inheritedColor = SidebarLook::color(inherited).value_or(secondary());
  m_colors->setInherited(inheritedColor, LookSheetRules::groupInheritHelp(inherited));
  const QString own = m_colors->color();
  m_icons->setTint(own.isEmpty() ? inheritedColor : SidebarLook::color(own).value_or(secondary()));
}

// Runs at each change of the name, so the button is disabled as long as LookSheetRules refuses the
// text.
void GroupSheet::updateConfirm() {
  m_confirm->setEnabled(LookSheetRules::canConfirm(m_sidebar, m_prompt, m_name->text()));
}

}  // namespace vfsapp
