/*
 * Shows the buckets held by a BucketsModel and turns clicks into model calls or window-modal
 * sheets. The model's changed signal runs refresh(), which copies the list, selection, error and
 * count into the widgets; user actions go back to the model. Selection travels both ways, so
 * m_syncing, raised while refresh() writes to the table, keeps those writes from returning to the
 * model. Loading waits for the first show event. Each sheet deletes itself on close and is
 * announced through sheetShown once it is open.
 */
#include "Views/Admin/BucketsPane.h"

#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "Helpers/Formats.h"
#include "Views/Admin/AdminParts.h"
#include "Views/Admin/BucketSettingsView.h"
#include "Views/Widgets/ErrorText.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

namespace {

// The icon and the colour are looked up once, from the owner's palette at the time of this call,
// and captured by value, so drawing a cell costs no lookup. Roles a column has no answer for get
// an empty QVariant.
QList<ListModel<Entry>::Column> columns(QWidget* owner) {
  const QIcon box = Glyphs::rowIcon(QStringLiteral("archivebox"));
  const QColor secondary = Style::text(owner->palette(), Style::Tone::Secondary);
  return {
      {QStringLiteral("Name"),
       [box](const Entry& e, int role) -> QVariant {
         if (role == Qt::DisplayRole) return e.name;
         if (role == Qt::DecorationRole) return box;
         return {};
       }},
      {QStringLiteral("Created"),
       [secondary](const Entry& e, int role) -> QVariant {
         if (role == Qt::DisplayRole) return Fmt::date(e.modTime);
         if (role == Qt::ForegroundRole) return secondary;
         return {};
       }},
  };
}

// The New Bucket sheet: Name, Region (AWS only), the naming hint, Cancel and Create.
class NewBucketSheet : public QDialog {
 public:
  // Edits go straight into the model that the pane also uses, so the sheet keeps no values of its
  // own. The region field is filled here from newRegion(), so the model must be ready for a new
  // bucket before the sheet is built.
  NewBucketSheet(BucketsModel& model, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("New Bucket"));
    setFixedWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Style::kSheetMargin, Style::kSheetMargin, Style::kSheetMargin,
                               Style::kSheetMargin);
    column->setSpacing(Style::kSpacingLoose);
    column->addWidget(Style::headlineLabel(QStringLiteral("New Bucket"), this));
    auto* form = new QFormLayout;
    auto* name = new QLineEdit(this);
    name->setPlaceholderText(QStringLiteral("my-bucket"));
    name->setAccessibleName(QStringLiteral("Name"));
    form->addRow(QStringLiteral("Name"), name);
    if (model.showsRegion()) {
      auto* region = new QLineEdit(model.newRegion(), this);
      region->setPlaceholderText(QStringLiteral("us-east-1"));
      region->setAccessibleName(QStringLiteral("Region"));
      form->addRow(QStringLiteral("Region"), region);
      connect(region, &QLineEdit::textEdited, &model, &BucketsModel::setNewRegion);
    }
    column->addLayout(form);
    column->addWidget(Style::captionLabel(model.namingHint(), this));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* create = new QPushButton(QStringLiteral("Create"), this);
    create->setDefault(true);
    // The name starts empty and textEdited fires only for the user's own edits, so Create stays
    // off until an edit makes canCreate() true.
    create->setEnabled(false);
    row->addWidget(cancel);
    row->addWidget(create);
    column->addLayout(row);
    connect(name, &QLineEdit::textEdited, this, [&model, create](const QString& text) {
      // The model needs the new text before canCreate() is asked, or the button would lag one
      // keystroke behind the field.
      model.setNewName(text);
      create->setEnabled(model.canCreate());
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The sheet closes before the request goes out; the outcome shows in the pane.
    connect(create, &QPushButton::clicked, this, [this, &model] {
      // The button's state dates from the last edit of the name, so the condition is asked again
      // at the click.
      if (!model.canCreate()) return;
      // With WA_DeleteOnClose the sheet is deleted later, from the event loop, so this lambda and
      // its captures still exist when create() runs.
      accept();
      model.create();
    });
  }
};

}  // namespace

BucketsPane::BucketsPane(Engine& engine, const ConnectionItem& connection,
                         const StorageAdmin& admin, std::function<void(const QString&)> open,
                         QWidget* parent)
    : AdminTablePane(parent),
      m_engine(engine),
      m_model(new BucketsModel(engine, connection, admin, this)),
      m_open(std::move(open)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  m_rows = new ListModel<Entry>(columns(this), this);
  m_table = new QTableView(this);
  m_table->setModel(m_rows);
  AdminParts::setUpTable(m_table, [this](int row) { return menuFor(row); });
  // Name takes whatever the fixed Created column leaves: in a header 700 pixels wide, 700 - 180 =
  // 520.
  m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
  m_table->horizontalHeader()->resizeSection(1, 180);
  m_table->setAccessibleName(QStringLiteral("Buckets"));
  column->addWidget(m_table, 1);
  m_overlay = new AdminParts::TableOverlay(m_table, QStringLiteral("archivebox"),
                                           QStringLiteral("No buckets"));

  m_count = Style::captionLabel(QString(), this);
  m_count->setWordWrap(false);
  // m_openButton and m_settings get their values inside this callback, so the bar has to be built
  // before the connects and the refresh() below, which use them.
  takeBar(AdminParts::bottomBar(
      column, QStringLiteral("New bucket"), QStringLiteral("Delete the selected bucket"),
      [this](QHBoxLayout* row) {
        m_openButton = new QPushButton(QStringLiteral("Open"), this);
        m_openButton->setFlat(true);
        m_settings = new QPushButton(QStringLiteral("Settings…"), this);
        m_settings->setFlat(true);
        m_settings->setToolTip(QStringLiteral("CORS, lifecycle, policy and versioning"));
        row->addWidget(Style::divider(this, Qt::Vertical));
        row->addWidget(m_openButton);
        row->addWidget(m_settings);
      },
      m_count, 2, this));

  connect(m_model, &BucketsModel::changed, this, &BucketsPane::refresh);
  // setModel() gives the table a new selection model, so this connect must come after it. Without
  // the m_syncing test, a row that vanishes during refresh() could clear the model's selection
  // before refresh() has read it.
  connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (m_syncing) return;
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    // The selection is kept as a path and not as a row number, so refresh() can find the bucket
    // again after rows have moved. No selected row becomes nullopt.
    m_model->setSelection(rows.isEmpty() ? std::nullopt
                                         : std::optional<QString>(m_rows->at(rows[0].row()).path));
  });
  connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) openBucket(m_rows->at(index.row()).name);
  });
  connect(m_add, &QAbstractButton::clicked, this, &BucketsPane::showCreateSheet);
  // This button, Open and Settings… read the model's selection at the moment of the click and do
  // nothing when there is none.
  connect(m_remove, &QAbstractButton::clicked, this, [this] {
    if (const auto bucket = m_model->selected()) confirmDelete(*bucket);
  });
  connect(m_openButton, &QPushButton::clicked, this, [this] {
    if (const auto bucket = m_model->selected()) openBucket(bucket->name);
  });
  connect(m_settings, &QPushButton::clicked, this, [this] {
    if (const auto bucket = m_model->selected()) showSettings(bucket->name);
  });
  connect(m_reload, &QAbstractButton::clicked, m_model, &BucketsModel::load);
  // Puts the buttons, the overlay and the count in step with the model before anything has been
  // loaded.
  refresh();
}

// Asks for the list on the first show only, so an unopened tab loads nothing. Hiding and showing
// the pane again keeps the rows; Reload is the way to read them afresh.
void BucketsPane::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_loaded) return;
  m_loaded = true;
  m_model->load();
}

// Rewrites the whole pane from the model. The rows go in first because rowOf() searches them for
// the selected path.
void BucketsPane::refresh() {
  m_syncing = true;
  m_rows->setRecords(m_model->buckets());
  // The model's selection (a new bucket after a create) shows in the table.
  const std::optional<int> row =
      m_model->selection() ? m_rows->rowOf(*m_model->selection()) : std::nullopt;
  // A selected path that isn't among the new rows gives no row, so the table's highlight is
  // cleared; the model's own selection isn't changed here.
  if (row)
    m_table->selectRow(*row);
  else
    m_table->clearSelection();
  m_syncing = false;

  // The empty note is held back during a load, when a list without rows doesn't yet mean that
  // there are no buckets.
  m_overlay->setState(m_model->loading(), !m_model->loading() && m_model->showsEmpty());
  const bool selected = m_model->selected().has_value();
  m_remove->setEnabled(selected);
  m_openButton->setEnabled(selected);
  m_settings->setEnabled(selected);
  AdminParts::showError(m_error, m_model->error());
  m_count->setText(m_model->countText());
}

// Returns null for a row outside the table. The entry is copied into the actions, because a reload
// while the menu is open could put another bucket at the same row.
QMenu* BucketsPane::menuFor(int row) {
  if (row < 0 || row >= m_rows->rowCount()) return nullptr;
  const Entry bucket = m_rows->at(row);
  auto* menu = new QMenu(this);
  menu->addAction(QStringLiteral("Open"), this, [this, bucket] { openBucket(bucket.name); });
  menu->addAction(QStringLiteral("Settings…"), this, [this, bucket] { showSettings(bucket.name); });
  menu->addSeparator();
  QAction* remove =
      menu->addAction(QStringLiteral("Delete…"), this, [this, bucket] { confirmDelete(bucket); });
  remove->setIcon(Glyphs::icon(QStringLiteral("trash"), ErrorText::color()));
  return menu;
}

void BucketsPane::openBucket(const QString& name) {
  // Calling an empty std::function throws, so without a callback Open and a double-click do
  // nothing.
  if (m_open) m_open(name);
}

// open() returns at once, so the sheet must live on the heap and delete itself when closed. Having
// the pane as its parent also destroys it if the pane goes first.
void BucketsPane::showSettings(const QString& name) {
  auto* sheet = new BucketSettingsView(m_engine, m_model->connection(), name, this);
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet->setWindowModality(Qt::WindowModal);
  sheet->open();
  Q_EMIT sheetShown(sheet);
}

// Returns before the user has answered; the deletion starts from buttonClicked. Cancel is the
// default button, so a stray Return deletes nothing.
void BucketsPane::confirmDelete(const Entry& bucket) {
  auto* box = new QMessageBox(this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setIcon(QMessageBox::Warning);
  box->setText(QStringLiteral("Delete bucket %1?").arg(visibleName(bucket.name)));
  box->setInformativeText(
      QStringLiteral("An empty bucket is removed at once. Deleting one with files in it removes "
                     "every file first, which can't be undone."));
  plainText(box);
  QPushButton* only = box->addButton(QStringLiteral("Delete Bucket"), QMessageBox::DestructiveRole);
  QPushButton* all = box->addButton(QStringLiteral("Delete Bucket and Everything in It"),
                                    QMessageBox::DestructiveRole);
  box->addButton(QMessageBox::Cancel);
  box->setDefaultButton(QMessageBox::Cancel);
  // The box outlives this call and `bucket` may not, so the name is copied for the lambda.
  const QString name = bucket.name;
  connect(box, &QMessageBox::buttonClicked, this, [this, only, all, name](QAbstractButton* b) {
    // The flag says whether the bucket's files may go too: false for "Delete Bucket", true for
    // "Delete Bucket and Everything in It". Cancel matches neither pointer, so the model isn't
    // called.
    if (b == only) m_model->remove(name, false);
    if (b == all) m_model->remove(name, true);
  });
  box->open();
  Q_EMIT sheetShown(box);
}

void BucketsPane::showCreateSheet() {
  // Comes before the sheet is built, because the sheet's constructor reads the region and the
  // naming hint from the model.
  m_model->beginCreate();
  auto* sheet = new NewBucketSheet(*m_model, this);
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet->setWindowModality(Qt::WindowModal);
  sheet->open();
  Q_EMIT sheetShown(sheet);
}

}  // namespace vfsapp
