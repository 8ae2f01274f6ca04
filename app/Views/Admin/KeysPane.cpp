/*
 * Shows a connection's access keys or API tokens in a table and lets the user create, activate,
 * deactivate and delete them. The constructor picks a layout by the model's mode: a plain note, a
 * table with a user picker, or a table alone. Data flows from KeysModel through KeyLooks, which
 * decides texts, fonts and colours, to BadgeDelegate, which paints the first column. User actions
 * go to the model, and its signals run refresh(), which copies selection, error and button states
 * into the widgets. The model holds the selection, so m_syncing keeps refresh() from feeding its
 * own selection changes back.
 */
#include "Views/Admin/KeysPane.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "Views/Admin/AdminParts.h"
#include "Views/Admin/KeySheets.h"
#include "Views/Widgets/CopyButton.h"
#include "Views/Widgets/ErrorText.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

namespace {

// How the rows draw: the key symbol in the primary tone for an active key and the secondary
// one otherwise; the status of an inactive key and the dates in the secondary tone.
class KeyLooks : public QIdentityProxyModel {
 public:
  // The font and both colours are taken from `owner` once, here; data() then reuses them for each
  // cell instead of working them out again.
  KeyLooks(bool tokens, QWidget* owner)
      : QIdentityProxyModel(owner),
        m_tokens(tokens),
        m_mono(Style::mono(owner->font())),
        m_symbol(tokens ? QStringLiteral("key.horizontal") : QStringLiteral("key")),
        m_primary(Style::text(owner->palette(), Style::Tone::Primary)),
        m_secondary(Style::text(owner->palette(), Style::Tone::Secondary)) {}

  // Answers the roles the pane styles itself and passes the rest to the source. Whether the key is
  // active is read first, through the base class, because both the icon and the status colour
  // depend on it.
  QVariant data(const QModelIndex& index, int role) const override {
    const bool active = QIdentityProxyModel::data(index, KeysModel::ActiveRole).toBool();
    if (role == Qt::DecorationRole && index.column() == 0)
      return Glyphs::rowIcon(m_symbol, active ? m_primary : m_secondary);
    // The condition groups as (column 1 and active): an active key's status is primary, an
    // inactive key's status is secondary, and columns 2 and 3 are secondary either way. Column 0
    // falls through to the source model.
    if (role == Qt::ForegroundRole && index.column() > 0)
      return index.column() == 1 && active ? m_primary : m_secondary;
    // A token's name is the service's text: its direction overrides show, never apply.
    // An access key id is read character by character: the fixed-pitch font.
    if (role == Qt::FontRole && index.column() == 0 && !m_tokens) return m_mono;
    // A token's text is its name, a line feed, then its id. BadgeDelegate splits at the first line
    // feed, so the two must agree on this form. The identity proxy keeps row numbers, which is why
    // index.row() can index the source list directly; the cast needs that source to be a ListModel
    // of AccessKey.
    if (role == Qt::DisplayRole && index.column() == 0) {
      const auto* rows = static_cast<const ListModel<AccessKey>*>(sourceModel());
      const AccessKey& key = rows->at(index.row());
      return m_tokens ? visibleName(key.name) + QLatin1Char('\n') + visibleName(key.id)
                      : visibleName(key.id);
    }
    return QIdentityProxyModel::data(index, role);
  }

 private:
  bool m_tokens;
  QFont m_mono;
  QString m_symbol;
  QColor m_primary;
  QColor m_secondary;
};

// The first column: the text as usual (a token: its name above its id in the caption font,
// fixed-pitch, secondary tone), then the row's badge on a tinted capsule.
class BadgeDelegate : public QStyledItemDelegate {
 public:
  BadgeDelegate(bool tokens, QObject* parent) : QStyledItemDelegate(parent), m_tokens(tokens) {}

  // A token row needs room for the name line, the smaller id line and 8 pixels of air: with line
  // heights 16 and 13 the row is at least 37 high. The base height still wins when it is larger,
  // for example because of the icon.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (m_tokens)
      size.setHeight(std::max(size.height(), QFontMetrics(option.font).height() +
                                                 QFontMetrics(idFont(option.font)).height() + 8));
    return size;
  }

  // Draws the cell first and the badge over it. A row without badge text is finished after the
  // first step.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (m_tokens)
      paintToken(painter, option, index);
    else
      QStyledItemDelegate::paint(painter, option, index);
    const QString badge = index.data(KeysModel::BadgeRole).toString();
    if (badge.isEmpty()) return;
    QFont font = Style::caption(option.font);
    const QFontMetrics metrics(font);
    QStyleOptionViewItem text = option;
    // Fills in the text and font the cell really uses, including the fixed-pitch font KeyLooks
    // gives an access key id. Measuring with option.font instead would misplace the badge. Only
    // the first line counts, so a token's badge follows its name and not its id.
    initStyleOption(&text, index);
    const int textWidth =
        QFontMetrics(text.font).horizontalAdvance(text.text.section(QLatin1Char('\n'), 0, 0));
    // Cell edge, icon, a gap of 12, the text, a gap of 8. With the edge at 0, a 16 pixel icon and
    // 100 pixels of text the badge starts at 136.
    const int left = option.rect.left() + option.decorationSize.width() + 12 + textWidth + 8;
    const QRect box(left, option.rect.center().y() - (metrics.height() + 2) / 2,
                    metrics.horizontalAdvance(badge) + 10, metrics.height() + 2);
    // In a column too narrow for the whole badge it is left out, so it never runs into the next
    // column.
    if (box.right() > option.rect.right()) return;
    // The view uses one painter for its cells, so the hint, font and pen set here must be undone
    // before returning.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor tint =
        Style::washed(option.palette.color(QPalette::Highlight), Style::Wash::Medium);
    QPainterPath capsule;
    // A radius of half the height turns both short ends into half circles.
    capsule.addRoundedRect(box, box.height() / 2.0, box.height() / 2.0);
    painter->fillPath(capsule, tint);
    painter->setFont(font);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(box, Qt::AlignCenter, badge);
    painter->restore();
  }

 private:
  static QFont idFont(const QFont& base) { return Style::mono(Style::caption(base)); }

  // Lets the style draw the cell without text, which gives background, selection and icon, and
  // then draws the two lines by hand, since each has its own font and tone.
  void paintToken(QPainter* painter, const QStyleOptionViewItem& option,
                  const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // The first line is the name; the rest, from the first line feed on, is the id.
    const QString name = item.text.section(QLatin1Char('\n'), 0, 0);
    const QString id = item.text.section(QLatin1Char('\n'), 1);
    // Must happen before drawControl(), or the style would draw the text as well and the lines
    // below would land on top of it.
    item.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    // The same icon width and gap of 12 as in paint(), so that the badge lines up with the end of
    // the name. Change both together.
    const int left = option.rect.left() + option.decorationSize.width() + 12;
    const int width = option.rect.right() - left - 4;
    const QFontMetrics nameMetrics(option.font);
    const QFont small = idFont(option.font);
    const QFontMetrics idMetrics(small);
    // Centres the pair of lines in the row: with heights 16 and 13 the name starts 14 pixels above
    // the middle.
    const int top = option.rect.center().y() - (nameMetrics.height() + idMetrics.height()) / 2;
    const bool selected = option.state & QStyle::State_Selected;
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    painter->save();
    painter->setFont(option.font);
    painter->setPen(text);
    painter->drawText(QRect(left, top, width, nameMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(name, Qt::ElideRight, width));
    painter->setFont(small);
    painter->setPen(Style::toned(text, Style::Tone::Secondary));
    // The id is shortened in the middle, so its beginning and end stay readable; the name above
    // loses its end instead.
    painter->drawText(QRect(left, top + nameMetrics.height(), width, idMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      idMetrics.elidedText(id, Qt::ElideMiddle, width));
    painter->restore();
  }

  bool m_tokens;
};

}  // namespace

// Builds the widgets for the model's mode and wires them. The model is a child of the pane, so Qt
// deletes it with the pane.
KeysPane::KeysPane(Engine& engine, const ConnectionItem& connection, const StorageAdmin& admin,
                   QWidget* parent)
    : AdminTablePane(parent),
      m_engine(engine),
      m_model(new KeysModel(engine, connection, admin, this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const KeysModel::Mode mode = m_model->mode();
  // Returns before any table, bar or connection exists, which is why refresh() and menuFor() check
  // m_table first.
  if (mode == KeysModel::Mode::Unmanaged) {
    column->addWidget(AdminParts::emptyState(QStringLiteral("key"),
                                             QStringLiteral("Keys aren't managed here"),
                                             admin.keysNote.value_or(QString()), this));
    return;
  }
  const bool tokens = mode == KeysModel::Mode::Tokens;

  // With tokens there is no picker and m_users stays null; refresh() tests for that.
  if (!tokens) {
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(Style::kSpacingLoose, Style::kSpacing, Style::kSpacingLoose,
                            Style::kSpacing);
    auto* label = new QLabel(QStringLiteral("IAM user"), this);
    m_users = new QComboBox(this);
    m_users->setMaximumWidth(360);
    m_users->setMinimumWidth(200);
    m_users->setAccessibleName(QStringLiteral("IAM user"));
    label->setBuddy(m_users);
    bar->addWidget(label);
    bar->addWidget(m_users);
    bar->addStretch(1);
    QLabel* note =
        Style::captionLabel(QStringLiteral("An IAM user can have two access keys."), this);
    note->setWordWrap(false);
    bar->addWidget(note);
    column->addLayout(bar);
    column->addWidget(Style::divider(this));
    // activated comes from a choice by the user and not from setCurrentIndex(), so refresh() can
    // move the picker without calling setUser() again.
    connect(m_users, &QComboBox::activated, this,
            [this](int index) { m_model->setUser(m_users->itemData(index).toString()); });
  }

  auto* looks = new KeyLooks(tokens, this);
  looks->setSourceModel(m_model->table());
  m_table = new QTableView(this);
  // The view gets a selection model along with its model, so this has to come before the
  // selectionChanged connection below.
  m_table->setModel(looks);
  m_table->setItemDelegateForColumn(0, new BadgeDelegate(tokens, m_table));
  AdminParts::setUpTable(m_table, [this](int row) { return menuFor(row); });
  m_table->setWordWrap(false);
  m_table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  QHeaderView* header = m_table->horizontalHeader();
  // The first column takes the free width. A token table shares it with column 1, while the
  // remaining columns have fixed widths.
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  if (tokens) {
    header->setSectionResizeMode(1, QHeaderView::Stretch);
  } else {
    // The key's id and its badge take the room; a status is one short word.
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->resizeSection(1, 110);
  }
  for (int c : {2, 3}) {
    header->setSectionResizeMode(c, QHeaderView::Fixed);
    header->resizeSection(c, 160);
  }
  m_table->setAccessibleName(tokens ? QStringLiteral("API Tokens") : QStringLiteral("Access Keys"));
  column->addWidget(m_table, 1);
  m_overlay = new AdminParts::TableOverlay(m_table, QStringLiteral("key"), m_model->emptyTitle());

  // The callback creates m_toggle and its divider inside the bar. The bar has to be complete
  // before the connections below, which use its buttons.
  takeBar(AdminParts::bottomBar(
      column, m_model->newTooltip(), m_model->removeTooltip(),
      [this](QHBoxLayout* row) {
        m_toggleDivider = Style::divider(this, Qt::Vertical);
        m_toggle = new QPushButton(QStringLiteral("Deactivate"), this);
        m_toggle->setFlat(true);
        row->addWidget(m_toggleDivider);
        row->addWidget(m_toggle);
      },
      nullptr, 3, this));

  connect(m_model, &KeysModel::changed, this, &KeysPane::refresh);
  // refresh() looks the selected id up among the rows, so it also runs when rows arrive after the
  // selection was set.
  connect(m_model->table(), &QAbstractItemModel::rowsInserted, this, &KeysPane::refresh);
  connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    // A load removing the selected row moves the table's current row onto a neighbour: that is
    // not the user's choice (the model leaves the selection empty then).
    if (m_syncing || m_model->applying()) return;
    // The selection is handed over as an id, not a row number, so it still names the same key when
    // rows move. The view's row indexes keys() directly, which needs both to be in the same order.
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    m_model->setSelection(
        rows.isEmpty() ? std::nullopt : std::optional<QString>(m_model->keys()[rows[0].row()].id));
  });
  connect(m_add, &QAbstractButton::clicked, this, &KeysPane::showNewSheet);
  // The key is looked up at the moment of the click; with nothing selected the click does nothing.
  connect(m_remove, &QAbstractButton::clicked, this, [this] {
    if (const auto key = m_model->selected()) confirmDelete(*key);
  });
  connect(m_toggle, &QPushButton::clicked, this, [this] {
    if (const auto key = m_model->selected()) toggle(*key);
  });
  connect(m_reload, &QAbstractButton::clicked, m_model, &KeysModel::load);
  // Comes last because it touches the table, the overlay and the bar made above.
  refresh();
}

// Loading starts with the first show, so a pane that is never opened asks for nothing. Later shows
// keep what is there, and Reload fetches again.
void KeysPane::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_started) return;
  m_started = true;
  m_model->start();
}

// Brings the widgets in line with the model. It can run at any time and any number of times.
void KeysPane::refresh() {
  if (!m_table) return;
  if (m_users) {
    // The picker's entries follow the model's users; the value of each is the bare name.
    if (m_users->count() != m_model->users().size()) {
      m_users->clear();
      for (int i = 0; i < m_model->users().size(); ++i)
        m_users->addItem(m_model->userLabel(i), m_model->users()[i]);
    }
    // Looks the user up by the stored bare name, as the visible label may differ. A name that
    // isn't in the list gives -1 and leaves the picker where it is.
    const int at = m_users->findData(m_model->user());
    if (at >= 0) m_users->setCurrentIndex(at);
  }
  // selectRow() and clear() emit selectionChanged at once. Without the flag the handler would
  // write these changes back to the model as if the user had made them.
  m_syncing = true;
  // A selected id whose row isn't in the table gives no row, just like no selection at all.
  const std::optional<int> row =
      m_model->selection() ? m_model->table()->rowOf(*m_model->selection()) : std::nullopt;
  if (row)
    m_table->selectRow(*row);
  else
    m_table->selectionModel()->clear();  // no current row either, so none moves onto a neighbour
  m_syncing = false;

  m_overlay->setState(m_model->loading(), m_model->showsEmpty());
  const std::optional<AccessKey> selected = m_model->selected();
  m_remove->setEnabled(selected.has_value());
  // The toggle is offered for a selected IAM key only. The label and tooltip below dereference
  // `selected`, which this condition makes sure is set.
  const bool toggles = m_model->mode() == KeysModel::Mode::Iam && selected;
  m_toggleDivider->setVisible(toggles);
  m_toggle->setVisible(toggles);
  if (toggles) {
    m_toggle->setText(KeysModel::toggleLabel(*selected));
    m_toggle->setToolTip(KeysModel::toggleTooltip(*selected));
  }
  AdminParts::showError(m_error, m_model->error());
}

// Returns null for a row outside the list, and in the mode without a table.
QMenu* KeysPane::menuFor(int row) {
  if (!m_table || row < 0 || row >= m_model->keys().size()) return nullptr;
  // A copy, which the actions capture by value: the menu keeps acting on the key it was opened
  // for, even if a reload moves or removes that row meanwhile.
  const AccessKey key = m_model->keys()[row];
  auto* menu = new QMenu(this);
  menu->addAction(m_model->copyLabel(), this, [key] { copyText(key.id, false); });
  if (m_model->mode() == KeysModel::Mode::Iam)
    menu->addAction(KeysModel::toggleLabel(key), this, [this, key] { toggle(key); });
  menu->addSeparator();
  QAction* remove =
      menu->addAction(m_model->deleteLabel(), this, [this, key] { confirmDelete(key); });
  remove->setIcon(Glyphs::icon(QStringLiteral("trash"), ErrorText::color()));
  return menu;
}

// Flips the key's state at once unless the model wants a question first; then only the Deactivate
// button in the box leads to setActive().
void KeysPane::toggle(const AccessKey& key) {
  if (!m_model->asksBeforeToggle(key)) {
    m_model->setActive(key, !KeysModel::isActive(key));
    return;
  }
  // One unconfirmed click would lock the user out of this connection: ask, Cancel the default.
  auto* box = new QMessageBox(this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setIcon(QMessageBox::Warning);
  box->setWindowTitle(KeysModel::deactivateOwnTitle());
  box->setText(KeysModel::deactivateOwnTitle());
  box->setInformativeText(KeysModel::deactivateOwnMessage());
  plainText(box);
  QPushButton* deactivate =
      box->addButton(QStringLiteral("Deactivate"), QMessageBox::DestructiveRole);
  box->addButton(QMessageBox::Cancel);
  // Enter and Escape both end on Cancel, so deactivating takes a deliberate click.
  box->setDefaultButton(QMessageBox::Cancel);
  box->setEscapeButton(QMessageBox::Cancel);
  connect(box, &QMessageBox::buttonClicked, this, [this, deactivate, key](QAbstractButton* b) {
    if (b == deactivate) m_model->setActive(key, false);
  });
  box->open();
  Q_EMIT sheetShown(box);
}

// Asks before deleting, with Cancel as the default. As in toggle(), the answer comes later through
// buttonClicked.
void KeysPane::confirmDelete(const AccessKey& key) {
  auto* box = new QMessageBox(this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setIcon(QMessageBox::Warning);
  // The model's title with the outside name made visible (a line break or an override shows).
  AccessKey shown = key;
  // Only the title uses this altered copy. The removal below captures the original key, because an
  // id rewritten for display might no longer match the real one.
  shown.name = visibleName(key.name);
  shown.id = visibleName(key.id);
  box->setText(m_model->deleteTitle(shown));
  box->setInformativeText(m_model->deleteMessage(key));
  plainText(box);
  QPushButton* remove = box->addButton(m_model->deleteButtonLabel(), QMessageBox::DestructiveRole);
  box->addButton(QMessageBox::Cancel);
  box->setDefaultButton(QMessageBox::Cancel);
  connect(box, &QMessageBox::buttonClicked, this, [this, remove, key](QAbstractButton* b) {
    if (b == remove) m_model->remove(key);
  });
  box->open();
  Q_EMIT sheetShown(box);
}

// Opens the sheet for a new key; the kind of sheet follows the model's mode.
void KeysPane::showNewSheet() {
  // The callback may be called after the pane is gone. The guarded pointer is null then, and the
  // result is dropped.
  QPointer<KeysPane> self(this);
  auto* sheet = new NewKeySheet(
      m_engine, m_model->connection().id, m_model->mode() == KeysModel::Mode::Tokens,
      m_model->user(),
      [self](const NewKey& key) {
        if (!self) return;
        // Shows the new key first, then reloads so that the table lists it too.
        self->showCreated(key);
        self->m_model->load();
      },
      this);
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet->setWindowModality(Qt::WindowModal);
  sheet->open();
  Q_EMIT sheetShown(sheet);
}

void KeysPane::showCreated(const NewKey& key) {
  auto* sheet = new CreatedKeySheet(key, m_model->mode() == KeysModel::Mode::Tokens, this);
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet->setWindowModality(Qt::WindowModal);
  sheet->open();
  Q_EMIT sheetShown(sheet);
}

}  // namespace vfsapp
