/*
 * Gathers the choices for a new credential and requests it, and shows a created one with copy
 * buttons. NewKeySheet passes edits to its NewKeyModel; the model's changed signal runs refresh(),
 * which copies its state back into the widgets, and finished closes the sheet. The credential goes
 * to the callback given at construction. CreatedKeySheet takes a finished credential and builds
 * everything in its constructor.
 */
#include "Views/Admin/KeySheets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Views/Admin/AdminParts.h"
#include "Views/Widgets/CopyButton.h"
#include "Views/Widgets/ErrorText.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

namespace {
const QColor kOrange(0xe6, 0x7e, 0x00);
}

// The model is made in the initialiser list because the body reads the title, the starting access
// level and the other defaults from it.
NewKeySheet::NewKeySheet(Engine& engine, const QString& connection, bool isR2, const QString& user,
                         std::function<void(const NewKey&)> made, QWidget* parent)
    : QDialog(parent),
      m_model(new NewKeyModel(engine, connection, isR2, user, this)),
      m_made(std::move(made)) {
  setWindowTitle(m_model->title());
  setFixedWidth(460);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Style::kSheetMargin, Style::kSheetMargin, Style::kSheetMargin,
                             Style::kSheetMargin);
  column->setSpacing(Style::kSpacingLoose);
  column->addWidget(Style::headlineLabel(m_model->title(), this));

  // Only this branch creates the name, access, bucket and hint widgets. In the IAM sheet their
  // pointers stay null, so refresh() tests isR2() before it touches them.
  if (isR2) {
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setPlaceholderText(QStringLiteral("Backups server"));
    m_name->setAccessibleName(QStringLiteral("Name"));
    form->addRow(QStringLiteral("Name"), m_name);
    m_access = new QComboBox(this);
    m_access->setAccessibleName(QStringLiteral("Access"));
    for (const NewKeyModel::Level& level : NewKeyModel::levels())
      m_access->addItem(level.label, level.value);
    // Each item carries the level's value as its data, and findData() turns the model's value into
    // a row. The label is for display and never goes back to the model.
    m_access->setCurrentIndex(m_access->findData(m_model->access()));
    form->addRow(QStringLiteral("Access"), m_access);
    m_all = new QCheckBox(QStringLiteral("All buckets"), this);
    m_all->setChecked(m_model->allBuckets());
    form->addRow(QString(), m_all);
    auto* scroll = new QScrollArea(this);
    scroll->setFixedHeight(140);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* rows = new QWidget(scroll);
    m_bucketRows = new QVBoxLayout(rows);
    m_bucketRows->setSpacing(Style::kSpacingTight);
    // Keeps the boxes at the top of the area. rebuildBuckets() relies on this stretch being the
    // last item.
    m_bucketRows->addStretch(1);
    scroll->setWidget(rows);
    m_bucketScroll = scroll;
    form->addRow(QString(), scroll);
    column->addLayout(form);
    m_hint = Style::captionLabel(QString(), this);
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    connect(m_name, &QLineEdit::textEdited, m_model, &NewKeyModel::setName);
    connect(m_access, &QComboBox::activated, this,
            [this](int index) { m_model->setAccess(m_access->itemData(index).toString()); });
    // Unlike textEdited and activated, toggled also fires for setChecked(), so this connect
    // follows the set-up of the box.
    connect(m_all, &QCheckBox::toggled, m_model, &NewKeyModel::setAllBuckets);
  } else {
    auto* text = plainText(Style::secondaryLabel(m_model->iamText(), this));
    text->setWordWrap(true);
    column->addWidget(text);
  }

  m_error = ErrorText::label(this);
  m_error->setFont(Style::caption(m_error->font()));
  column->addWidget(m_error);

  auto* row = new QHBoxLayout;
  m_working = AdminParts::spinner(this);
  row->addWidget(m_working);
  row->addStretch(1);
  m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_create = new QPushButton(QStringLiteral("Create"), this);
  // Return presses Create wherever the focus is (Cancel would take it while focused, and in the
  // IAM sheet it has the first focus); Escape cancels.
  m_cancel->setAutoDefault(false);
  m_create->setDefault(true);
  row->addWidget(m_cancel);
  row->addWidget(m_create);
  column->addLayout(row);

  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_create, &QPushButton::clicked, this, [this] {
    if (!m_model->canCreate()) return;
    // The request outlives the sheet: a cancel during it still hands the credential over.
    m_model->create(m_made);
  });
  connect(m_model, &NewKeyModel::finished, this, &QDialog::accept);
  connect(m_model, &NewKeyModel::changed, this, &NewKeySheet::refresh);
  // Sets the error, the spinner and Create to the model's starting state before the sheet is seen.
  refresh();
}

// Asks the model for buckets on the first show only; showing the sheet again doesn't repeat it.
void NewKeySheet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_loaded) return;
  m_loaded = true;
  m_model->loadBuckets();
}

// refresh() runs for any change in the model, so the boxes are replaced only when the list itself
// differs. Otherwise a refresh set off by a tick would delete the very box whose toggled signal is
// still running.
void NewKeySheet::rebuildBuckets() {
  if (m_shownBuckets == m_model->buckets()) return;
  m_shownBuckets = m_model->buckets();
  // Takes items from the front until the stretch alone is left: three boxes make a count of 4, so
  // the loop runs three times. takeAt() gives up the layout item but doesn't delete its widget, so
  // both are deleted.
  while (m_bucketRows->count() > 1) {
    QLayoutItem* item = m_bucketRows->takeAt(0);
    delete item->widget();
    delete item;
  }
  for (int i = 0; i < m_shownBuckets.size(); ++i) {
    const QString name = m_shownBuckets[i];
    // The label is a form for display; chosen() and setChosen() work with the bucket's own name.
    auto* box = new QCheckBox(menuText(visibleName(name)), m_bucketRows->parentWidget());
    // Ticks survive a rebuild because the model holds them. The box is set before the connect, so
    // restoring a tick isn't reported as a new choice.
    box->setChecked(m_model->chosen().contains(name));
    connect(box, &QCheckBox::toggled, m_model,
            [this, name](bool on) { m_model->setChosen(name, on); });
    // Inserting at i keeps the list's order and pushes the stretch along behind the boxes.
    m_bucketRows->insertWidget(i, box);
  }
}

// Without an error the label is emptied and hidden, so a message from an earlier attempt doesn't
// linger.
void NewKeySheet::refresh() {
  if (m_model->isR2()) {
    rebuildBuckets();
    m_all->setVisible(m_model->showsBuckets());
    m_bucketScroll->setVisible(m_model->showsBucketList());
    m_hint->setText(m_model->accessHint());
  }
  m_error->setText(m_model->error().value_or(QString()));
  m_error->setVisible(m_model->error().has_value());
  m_working->setVisible(m_model->working());
  m_create->setEnabled(m_model->canCreate());
  // Comes last, once the texts and the visible parts are settled, so the height fits them; the
  // width stays at 460.
  adjustSize();
}

// Reads `key` only during construction and hands its values to the widgets, so the caller's object
// needn't outlive the call.
CreatedKeySheet::CreatedKeySheet(const NewKey& key, bool isR2, QWidget* parent) : QDialog(parent) {
  const QString title = isR2 ? QStringLiteral("Token %1 created").arg(visibleName(key.name))
                             : QStringLiteral("Access key created");
  setWindowTitle(title);
  setFixedWidth(540);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Style::kSheetMargin, Style::kSheetMargin, Style::kSheetMargin,
                             Style::kSheetMargin);
  column->setSpacing(Style::kSpacingLoose);
  column->addWidget(plainText(Style::headlineLabel(title, this)));

  auto* warning = new QHBoxLayout;
  auto* mark = new QLabel(this);
  mark->setPixmap(Glyphs::icon(QStringLiteral("exclamationmark.triangle"), kOrange).pixmap(16, 16));
  warning->addWidget(mark);
  auto* words =
      new QLabel(QStringLiteral("Copy these now: the secret is never shown again."), this);
  QPalette orange = words->palette();
  orange.setColor(QPalette::WindowText, kOrange);
  words->setPalette(orange);
  warning->addWidget(words, 1);
  column->addLayout(warning);

  // The scope, like the API token below, is optional, and an empty one is treated as absent so
  // that no blank row appears.
  if (key.scope && !key.scope->isEmpty()) {
    auto* scope = plainText(Style::secondaryLabel(*key.scope, this));
    scope->setWordWrap(true);
    column->addWidget(scope);
  }
  // The last argument is handed to the copy button as its secret flag: false for the key ID, true
  // for the secret and the API token.
  credential(column, QStringLiteral("Access key ID"), key.id, false);
  credential(column, QStringLiteral("Secret access key"), key.secret, true);
  if (key.token && !key.token->isEmpty())
    credential(column, QStringLiteral("API token (for Cloudflare's API and Wrangler)"), *key.token,
               true);

  auto* row = new QHBoxLayout;
  row->addStretch(1);
  m_done = new QPushButton(QStringLiteral("Done"), this);
  m_done->setDefault(true);
  row->addWidget(m_done);
  column->addLayout(row);
  connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
}

// A label over the value (one line, monospaced, shortened in the middle, selectable) and its
// copy button. The whole value is read from the label when the button is pressed.
void CreatedKeySheet::credential(QVBoxLayout* column, const QString& label, const QString& value,
                                 bool secret) {
  auto* part = new QVBoxLayout;
  part->setSpacing(2);
  part->addWidget(Style::captionLabel(label, this));
  auto* row = new QHBoxLayout;
  auto* text = new Style::ValueLabel(value, this);
  text->setAccessibleName(label);
  row->addWidget(text, 1);
  // The button keeps a pointer to the label and not a second copy of the value. Both belong to the
  // sheet.
  auto* copy = new CopyButton([text] { return text->value(); }, secret, this);
  copy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // The sheet can hold three copy buttons, and the label in the name tells them apart for a screen
  // reader, as in "Copy Access key ID".
  copy->setAccessibleName(QStringLiteral("Copy ") + label);
  row->addWidget(copy);
  part->addLayout(row);
  column->addLayout(part);
}

}  // namespace vfsapp
