/*
 * Turns the editor model into rows of widgets and passes the user's edits back to it. A change of
 * shape, or of the sidebar, queues a rebuild that replaces the whole row container; a change of
 * values runs the closures in m_syncers; a change of status refreshes only the result and error
 * labels. The row builders create widgets under m_rows, name them after their keys and register a
 * syncer where the row has to follow the model. Syncers hold plain pointers to those widgets, so
 * the list and the container are renewed together.
 */
#include "Views/Editor/EditorForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Editor/EditorModel.h"
#include "Stores/ConnectionsStore.h"
#include "Stores/SidebarStore.h"
#include "Platform/PlatformWords.h"
#include "Views/Editor/EditorGlyphs.h"
#include "Views/Widgets/FilePickers.h"
#include "Views/Widgets/ErrorText.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

namespace {

QLabel* captionLabel(const QString& text, QWidget* parent, bool rich = false) {
  // Created empty so that the format is set before the text arrives; otherwise QLabel would guess
  // from the content whether it is markup. Descriptions and notes therefore show any tags
  // literally unless the caller asks for rich text.
  QLabel* label = Style::captionLabel(QString(), parent);
  label->setTextFormat(rich ? Qt::RichText : Qt::PlainText);
  label->setText(text);
  return label;
}

// A form row whose label comes from the storage library (an option's name): shown as written,
// "&" included, and still the field's label for the mnemonic and for accessibility.
void addNamedRow(QFormLayout* form, const QString& text, QWidget* field) {
  // QLabel treats "&" as a mnemonic mark once it has a buddy, which is why the text goes through
  // menuText() first.
  QLabel* label = plainLabel(menuText(text), field->parentWidget());
  label->setBuddy(field);
  form->addRow(label, field);
}

}  // namespace

EditorForm::EditorForm(SidebarStore& sidebar, ConnectionsStore& connections, EditorModel& model,
                       QWidget* parent)
    : QWidget(parent), m_sidebar(sidebar), m_connections(connections), m_model(model) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 12, 16, 12);
  outer->setSpacing(12);
  // An empty first container, because rebuild() always swaps an existing m_rows for a new one,
  // even on its first run below.
  m_rows = new QWidget(this);
  m_rowsLayout = new QVBoxLayout(m_rows);
  m_rowsLayout->setContentsMargins(0, 0, 0, 0);
  m_rowsLayout->setSpacing(12);
  outer->addWidget(m_rows);

  // The result and the error sit beside m_rows, not in it, so a rebuild leaves them and any
  // selected text alone.
  m_result = new QFrame(this);
  auto* resultRow = new QHBoxLayout(m_result);
  m_resultIcon = new QLabel(m_result);
  m_resultText = plainLabel(QString(), m_result);  // the library's answer as written
  m_resultText->setWordWrap(true);
  m_resultText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  m_resultText->setObjectName(QStringLiteral("testResult"));
  resultRow->addWidget(m_resultIcon, 0, Qt::AlignTop);
  resultRow->addWidget(m_resultText, 1);
  outer->addWidget(m_result);

  m_error = ErrorText::label(this);
  m_error->setObjectName(QStringLiteral("saveError"));
  m_error->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  outer->addWidget(m_error);
  outer->addStretch(1);

  // A new shape deletes widgets and has to wait for the event loop, while new values only alter
  // existing widgets and are applied at once. The sidebar counts as shape because the header's
  // group note is built from the group's path.
  connect(&m_model, &EditorModel::shapeChanged, this, &EditorForm::scheduleRebuild);
  connect(&m_model, &EditorModel::valuesChanged, this, &EditorForm::sync);
  connect(&m_model, &EditorModel::statusChanged, this, &EditorForm::showStatus);
  connect(&m_sidebar, &SidebarStore::changed, this, &EditorForm::scheduleRebuild);
  // The signals report only later changes, so the current state is drawn here. This comes last
  // because rebuild() needs the outer layout and m_result.
  rebuild();
  showStatus();
}

// Looks the widget up by the object name its row builder gave it. For a file or secret row this is
// the line edit inside the row, not the row itself. The result is null when the key has no row at
// the moment, and a returned pointer lasts only until the next rebuild.
QWidget* EditorForm::editorFor(const QString& key) const {
  return m_rows->findChild<QWidget*>(QStringLiteral("field:") + key);
}

void EditorForm::scheduleRebuild() {
  // Deferred: the signal may come from the very widget a rebuild would delete.
  if (m_rebuildQueued) return;
  // Further signals that arrive before the timer fires are covered by the rebuild already queued.
  m_rebuildQueued = true;
  // With the form as context object, the call is dropped if the form is destroyed first.
  QTimer::singleShot(0, this, [this] {
    // Cleared before the rebuild, so that a change signalled while it runs queues another one
    // instead of being lost.
    m_rebuildQueued = false;
    rebuild();
  });
}

void EditorForm::rebuild() {
  // The focused widget is about to be replaced, so focus is carried over by object name. Names
  // come from field keys, so the new row for the same key takes the focus; if that row is gone,
  // nothing is focused here.
  QString focusName;
  if (QWidget* f = QApplication::focusWidget(); f && m_rows->isAncestorOf(f))
    focusName = f->objectName();
  // The old closures point at widgets that are about to be deleted. They go before the builders
  // below append new ones.
  m_syncers.clear();
  QWidget* old = m_rows;
  m_rows = new QWidget(this);
  m_rowsLayout = new QVBoxLayout(m_rows);
  m_rowsLayout->setContentsMargins(0, 0, 0, 0);
  m_rowsLayout->setSpacing(12);
  // Until a preset is chosen the container stays empty; addHeader() and addR2Sections()
  // dereference the preset and rely on this check.
  if (m_model.preset()) {
    addHeader();
    if (m_model.isR2()) {
      addR2Sections();
    } else {
      QFormLayout* form = section();
      for (const Field& f : m_model.visibleFields()) addFieldRow(form, f, f.label);
      if (m_model.hasAdvancedFields()) {
        auto* box = new QCheckBox(tr("Show advanced options"), m_rows);
        box->setObjectName(QStringLiteral("showAdvanced"));
        // Set before the signal is connected, so drawing the box doesn't count as the user
        // toggling it.
        box->setChecked(m_model.showAdvanced());
        connect(box, &QCheckBox::toggled, &m_model, &EditorModel::setShowAdvanced);
        form->addRow(box);
      }
    }
    addStartIn();
  }
  static_cast<QVBoxLayout*>(layout())->replaceWidget(old, m_rows);
  // deleteLater() only takes effect back in the event loop, so the old rows are hidden now to keep
  // them from showing outside the layout in the meantime.
  old->hide();
  old->deleteLater();
  setTabOrder(m_rows, m_result);
  if (!focusName.isEmpty())
    if (auto* w = m_rows->findChild<QWidget*>(focusName)) w->setFocus();
}

// Runs the closures of the rows that exist now. Rows are neither added nor removed here; that is
// the work of rebuild().
void EditorForm::sync() {
  for (const auto& s : m_syncers) s();
}

// Reads both outcomes afresh from the model. Without a test result the frame is only hidden and
// keeps its old text, which is replaced before the frame is shown again.
void EditorForm::showStatus() {
  const auto& result = m_model.testResult();
  m_result->setVisible(result.has_value());
  if (result) {
    const QString symbol =
        result->ok ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.octagon.fill");
    const QColor color = result->ok ? QColor(0x2e, 0xa0, 0x43) : ErrorText::color();
    m_resultIcon->setPixmap(EditorGlyphs::pixmap(symbol, 18, devicePixelRatioF(), color));
    m_resultText->setText(result->message);
    // The icon and its color tell pass from fail by sight only, so the accessible name puts it in
    // words.
    m_resultText->setAccessibleName(result->ok ? tr("Test passed") : tr("Test failed"));
  }
  m_error->setVisible(m_model.error().has_value());
  m_error->setText(m_model.error().value_or(QString()));
}

// Appends a framed form to the rows, with an optional bold header above and footer below, so
// sections appear in the order of the calls. The footer is added while the form is still empty,
// yet stays beneath it, because the frame already holds its place. The returned layout belongs to
// the frame.
QFormLayout* EditorForm::section(const QString& header, const QString& footer, bool richFooter) {
  if (!header.isEmpty()) {
    auto* title = plainLabel(header, m_rows);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    m_rowsLayout->addWidget(title);
  }
  auto* frame = new QFrame(m_rows);
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setAutoFillBackground(true);
  auto* form = new QFormLayout(frame);
  // The sheet keeps its width: a row too wide for it puts its field under its label.
  form->setRowWrapPolicy(QFormLayout::WrapLongRows);
  // The default policy depends on the platform style, and some styles keep fields at their size
  // hint; this makes them fill the width everywhere.
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_rowsLayout->addWidget(frame);
  if (!footer.isEmpty()) m_rowsLayout->addWidget(captionLabel(footer, m_rows, richFooter));
  return form;
}

void EditorForm::addHeader() {
  const Preset& preset = *m_model.preset();
  QFormLayout* form = section();
  auto* top = new QWidget(m_rows);
  auto* row = new QHBoxLayout(top);
  row->setContentsMargins(0, 0, 0, 0);
  auto* icon = new QLabel(top);
  icon->setPixmap(EditorGlyphs::look(EditorModel::lookName(preset), 20, devicePixelRatioF(),
                                     palette().color(QPalette::Highlight)));
  icon->setFixedWidth(30);
  row->addWidget(icon, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout();
  auto* title = plainLabel(m_model.title(), top);
  title->setObjectName(QStringLiteral("title"));
  QFont f = title->font();
  f.setBold(true);
  title->setFont(f);
  column->addWidget(title);
  column->addWidget(captionLabel(preset.description, top));
  if (const auto group = m_model.target().group()) {
    const auto note = m_model.groupNote(m_sidebar.groupPath(*group));
    auto* noteRow = new QHBoxLayout();
    auto* folder = new QLabel(top);
    folder->setPixmap(EditorGlyphs::pixmap(QStringLiteral("folder"), 12, devicePixelRatioF()));
    noteRow->addWidget(folder);
    auto* noteText = captionLabel(*note, top);
    noteText->setObjectName(QStringLiteral("groupNote"));
    noteRow->addWidget(noteText, 1);
    column->addLayout(noteRow);
  }
  row->addLayout(column, 1);
  form->addRow(top);

  QLineEdit* name = new QLineEdit(m_model.name(), m_rows);
  name->setObjectName(QStringLiteral("name"));
  name->setAccessibleName(tr("Name"));
  // textEdited fires only for the user's typing, not for setText(), so a syncer's write doesn't
  // come back to the model as an edit.
  connect(name, &QLineEdit::textEdited, &m_model, &EditorModel::setName);
  // Compares first because setText() moves the cursor to the end: when the model merely echoes
  // what was typed, the field is left untouched.
  m_syncers.append([this, name] {
    if (name->text() != m_model.name()) name->setText(m_model.name());
  });
  form->addRow(tr("Name"), name);

  if (preset.id == QLatin1String("custom")) {
    auto* backend = new QComboBox(m_rows);
    backend->setObjectName(QStringLiteral("backend"));
    backend->setAccessibleName(tr("Backend"));
    backend->addItems(m_model.backends());
    // A backend missing from the list gives -1, raised to 0 so that the first entry is shown
    // instead of a blank box.
    backend->setCurrentIndex(qMax(0, m_model.backends().indexOf(preset.backend)));
    backend->setEnabled(m_model.backendChoiceEnabled());
    backend->setMaxVisibleItems(20);
    backend->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    backend->setMinimumContentsLength(16);
    // activated fires only when the user picks an entry, so the index set above isn't reported as
    // a choice. This box has no syncer and follows the model only through a rebuild.
    connect(backend, &QComboBox::activated, this,
            [this, backend](int index) { m_model.chooseBackend(backend->itemText(index)); });
    form->addRow(tr("Backend"), backend);
  }
}

// The shared text field for plain, file and free-text choice rows: it shows the model's value,
// writes typing back and registers its syncer. The caller still has to add it to a form. The key
// is captured by value because the closures outlive the call.
QLineEdit* EditorForm::lineEdit(const QString& key, const QString& prompt) {
  auto* edit = new QLineEdit(m_model.value(key), m_rows);
  edit->setObjectName(QStringLiteral("field:") + key);
  edit->setPlaceholderText(prompt);
  connect(edit, &QLineEdit::textEdited, this,
          [this, key](const QString& text) { m_model.setValue(key, text); });
  m_syncers.append([this, edit, key] {
    if (edit->text() != m_model.value(key)) edit->setText(m_model.value(key));
  });
  return edit;
}

// Picks the row by the field's kind: secrets and choices have their own builders, a bool becomes a
// checkbox, and the rest get a line edit, with a file button beside it for files. The label is
// passed separately because the R2 sections word some of theirs differently.
void EditorForm::addFieldRow(QFormLayout* form, const Field& field, const QString& label,
                             bool markRequired) {
  // A label made from a library option's name ("provider") starts with a capital like the
  // others; the rest keeps its own capitals ("Access key ID").
  const QString capital = label.left(1).toUpper() + label.mid(1);
  // A required "provider" becomes "Provider *". Callers whose label already ends in a star or
  // "(optional)" pass false for markRequired, so no second mark is added.
  const QString shown =
      markRequired && field.required.value_or(false) ? capital + QStringLiteral(" *") : capital;
  const QString help = field.help.value_or(QString());
  const QString kind = EditorModel::rowKind(field);
  // The whole row carries the field's help, its label included.
  auto labelHelp = [form, help] {
    // Takes the form's last row, so it has to be called straight after that row is added. The
    // checkbox row doesn't use it: it spans both columns and carries the tooltip itself.
    if (QLayoutItem* item = form->itemAt(form->rowCount() - 1, QFormLayout::LabelRole))
      if (item->widget()) item->widget()->setToolTip(plainToolTip(help));
  };
  if (kind == QLatin1String("secret")) {
    addSecretRow(form, field, shown);
    return labelHelp();
  }
  if (kind == QLatin1String("choice")) {
    addChoiceRow(form, field, shown);
    return labelHelp();
  }
  if (kind == QLatin1String("bool")) {
    auto* box = new QCheckBox(menuText(shown), m_rows);
    box->setObjectName(QStringLiteral("field:") + field.key);
    box->setToolTip(plainToolTip(help));
    // Set before connecting, so that showing the initial state doesn't write an explicit "true" or
    // "false" into the model.
    box->setChecked(m_model.boolValue(field));
    connect(box, &QCheckBox::toggled, this, [this, key = field.key](bool on) {
      m_model.setValue(key, on ? QStringLiteral("true") : QStringLiteral("false"));
    });
    // Unlike textEdited, toggled also fires for setChecked(), so this write reaches the model
    // again as setValue(). The comparison ends the loop: once the box agrees with the model,
    // nothing more is set.
    m_syncers.append([this, box, field] {
      if (box->isChecked() != m_model.boolValue(field)) box->setChecked(m_model.boolValue(field));
    });
    form->addRow(box);
    return;
  }
  // An emptied known-hosts field turns host key checking off: its prompt says so instead of
  // naming a file that isn't read.
  const QString prompt = field.key == QLatin1String("known_hosts_file")
                             ? tr("Not checked")
                             : EditorModel::prompt(field);
  QLineEdit* edit = lineEdit(field.key, prompt);
  edit->setAccessibleName(field.label);
  edit->setToolTip(plainToolTip(help));
  if (kind == QLatin1String("file")) {
    auto* row = new QWidget(m_rows);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(edit, 1);
    auto* choose = new QPushButton(tr("Choose…"), row);
    choose->setAccessibleName(tr("Choose %1").arg(field.label));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a field could
    // then press this one instead of the dialog's own default button.
    choose->setAutoDefault(false);
    // The field is copied into the closure, since the reference may point into a list that is gone
    // by the time of the click.
    connect(choose, &QPushButton::clicked, this, [this, field] {
      const auto picked = FilePickers::pickFile(field.label, QStringLiteral("~/.ssh"), window());
      // A cancelled pick changes nothing. A picked path goes to the model only; the line edit
      // receives it through its syncer.
      if (picked) m_model.setValue(field.key, picked->toLocalFile());
    });
    h->addWidget(choose);
    addNamedRow(form, shown, row);
  } else {
    addNamedRow(form, shown, edit);
  }
  labelHelp();
}

void EditorForm::addSecretRow(QFormLayout* form, const Field& field, const QString& label) {
  const QString key = field.key;
  // Never filled from the model: the only text it shows is what the user types into it now.
  auto* edit = new QLineEdit(m_rows);
  edit->setObjectName(QStringLiteral("field:") + key);
  edit->setEchoMode(QLineEdit::Password);
  edit->setAccessibleName(field.label);
  edit->setToolTip(plainToolTip(field.help.value_or(QString())));
  edit->setPlaceholderText(m_model.secretPrompt(key));
  // Brings back what the user typed before a rebuild. A secret that wasn't typed here is
  // represented only by the placeholder.
  if (m_model.typedSecrets().contains(key)) edit->setText(m_model.value(key));
  connect(edit, &QLineEdit::textEdited, this,
          [this, key](const QString& text) { m_model.typeSecret(key, text); });
  // Works in one direction: it empties the field once the model's value is empty, and never writes
  // a value into it.
  m_syncers.append([this, edit, key] {
    if (m_model.value(key).isEmpty() && !edit->text().isEmpty()) edit->clear();
  });
  auto* row = new QWidget(m_rows);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(edit, 1);
  // Decided when the row is built, so the button comes or goes only with a rebuild.
  if (m_model.offersClear(key)) {
    auto* clear = new QPushButton(tr("Clear"), row);
    clear->setObjectName(QStringLiteral("clear:") + key);
    clear->setFlat(true);
    clear->setAutoDefault(false);
    clear->setAccessibleName(tr("Clear %1").arg(field.label));
    connect(clear, &QPushButton::clicked, this, [this, key] { m_model.clearSecret(key); });
    h->addWidget(clear, 0, Qt::AlignVCenter);
  }
  addNamedRow(form, label, row);
}

// A picker field becomes a closed list. Other choice fields stay free text, with a menu of
// suggestions beside the line edit when there are some.
void EditorForm::addChoiceRow(QFormLayout* form, const Field& field, const QString& label) {
  const QString key = field.key;
  const QString help = field.help.value_or(QString());
  if (EditorModel::isPicker(field)) {
    auto* box = new QComboBox(m_rows);
    box->setObjectName(QStringLiteral("field:") + key);
    box->setAccessibleName(field.label);
    box->setToolTip(plainToolTip(help));
    box->setMaxVisibleItems(20);
    // Long choices ("AWS — Amazon Web Services (AWS) S3") are elided in the box, never widening
    // the sheet; the open list shows them whole.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(16);
    // The text is what the user reads; the value is kept as item data, and both the lookup and the
    // write to the model use the value.
    for (const auto& [value, text] : m_model.pickerEntries(field)) box->addItem(text, value);
    // Serves as first selection and as syncer. With five entries and an unknown value, the value
    // is added as a sixth and index 5 is selected; the next run finds it by its data, so it isn't
    // added twice.
    auto select = [this, box, key] {
      const QString value = m_model.value(key);
      int index = box->findData(value);
      if (index < 0 &&
          !value.isEmpty()) {  // a value the list doesn't offer is shown as it is, not lost
        box->addItem(value, value);
        index = box->count() - 1;
      }
      // An empty value in a list without an empty entry: nothing is selected yet.
      if (box->currentIndex() != index) box->setCurrentIndex(index);
    };
    select();
    connect(box, &QComboBox::activated, this, [this, box, key](int index) {
      m_model.setValue(key, box->itemData(index).toString());
    });
    m_syncers.append(select);
    addNamedRow(form, label, box);
    return;
  }
  QLineEdit* edit = lineEdit(key, EditorModel::prompt(field));
  edit->setAccessibleName(field.label);
  edit->setToolTip(plainToolTip(help));
  const QList<Choice> suggestions = m_model.suggestions(field);
  if (suggestions.isEmpty()) {
    addNamedRow(form, label, edit);
    return;
  }
  auto* row = new QWidget(m_rows);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(edit, 1);
  auto* more = new QToolButton(row);
  more->setObjectName(QStringLiteral("suggestions:") + key);
  more->setIcon(EditorGlyphs::icon(QStringLiteral("chevron.down")));
  more->setAutoRaise(true);
  more->setToolTip(tr("Suggestions"));
  more->setAccessibleName(tr("Suggestions for %1").arg(field.label));
  more->setPopupMode(QToolButton::InstantPopup);
  more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
  // setMenu() doesn't take ownership, so the button is made the menu's parent and the two are
  // deleted together.
  auto* menu = new QMenu(more);
  for (const Choice& c : suggestions) {
    QAction* a = menu->addAction(menuText(EditorModel::choiceText(c)));
    // Only the model is set; the line edit shows the suggestion when its syncer runs.
    connect(a, &QAction::triggered, this,
            [this, key, value = c.value] { m_model.setValue(key, value); });
  }
  more->setMenu(menu);
  h->addWidget(more);
  addNamedRow(form, label, row);
}

// Lays out one of two sign-in forms: account ID and token, or the three key fields followed by a
// section with an optional token for listing buckets. The token row is built in only one of these
// branches, so its object name stays unique. The mode switch is left out for rclone entries.
void EditorForm::addR2Sections() {
  const Preset& preset = *m_model.preset();
  // Returns null for a key the preset lacks, and the callers then skip that row. The pointer leads
  // into the preset's own list and is used only while the rows are being built.
  auto fieldOf = [&preset](const QString& key) -> const Field* {
    for (const Field& f : preset.fields)
      if (f.key == key) return &f;
    return nullptr;
  };
  const QString tokenKey = QStringLiteral("cloudflare_api_token");
  if (!m_model.editsRclone()) {
    QFormLayout* form = section();
    auto* modes = new QWidget(m_rows);
    auto* h = new QHBoxLayout(modes);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto* group = new QButtonGroup(modes);
    const QList<std::pair<QString, QString>> entries{
        {QStringLiteral("token"), tr("Cloudflare API token")},
        {QStringLiteral("keys"), tr("S3 access keys")}};
    for (const auto& [value, text] : entries) {
      auto* b = new QPushButton(text, modes);
      b->setObjectName(QStringLiteral("r2mode:") + value);
      b->setCheckable(true);
      b->setAutoDefault(false);
      b->setChecked(m_model.r2Mode() == value);
      group->addButton(b);
      h->addWidget(b);
      // clicked fires only for the button the user presses. toggled would also fire for the one
      // the exclusive group unchecks.
      connect(b, &QPushButton::clicked, this, [this, value] { m_model.setR2Mode(value); });
    }
    h->addStretch(1);
    form->addRow(tr("Sign in with"), modes);
  }
  if (m_model.r2TokenSignIn()) {
    QFormLayout* form =
        section({},
                tr("Create one in Cloudflare → R2 → Manage API tokens. <b>Admin Read &amp; "
                   "Write</b> lists buckets and "
                   "changes files; <b>Admin Read only</b> is enough to browse. VantrelFS turns the "
                   "token into S3 keys "
                   "(its ID and the SHA-256 of its value), so no other keys are needed."),
                true);
    auto* account = new QLineEdit(m_model.account(), m_rows);
    account->setObjectName(QStringLiteral("accountID"));
    account->setAccessibleName(tr("Account ID"));
    account->setPlaceholderText(tr("32 characters, on the R2 overview page"));
    connect(account, &QLineEdit::textEdited, this, [this, account](const QString& text) {
      // The model may keep something other than the text as typed, so account() is read back at
      // once instead of waiting for a sync.
      m_model.setAccountText(text);
      // Text typed after a whole ID is dropped: the field keeps showing the ID.
      if (account->text() != m_model.account()) account->setText(m_model.account());
    });
    m_syncers.append([this, account] {
      if (account->text() != m_model.account()) account->setText(m_model.account());
    });
    form->addRow(tr("Account ID *"), account);
    if (const Field* token = fieldOf(tokenKey)) addFieldRow(form, *token, tr("API token *"), false);
    return;
  }
  QFormLayout* keys =
      section({}, tr("From Cloudflare → R2 → Manage API tokens → the token's S3 credentials."));
  // The rows follow the order written here, whatever order the preset lists its fields in.
  for (const QString& key : {QStringLiteral("endpoint"), QStringLiteral("access_key_id"),
                             QStringLiteral("secret_access_key")})
    if (const Field* f = fieldOf(key)) addFieldRow(keys, *f, f->label);
  QString footer = tr(
      "Keys limited to particular buckets can't list buckets. Add an API token with Admin Read and "
      "VantrelFS lists them all; the keys still do everything else.");
  if (m_model.editsRclone())
    footer +=
        tr(" The token stays in your %1, not rclone.conf.").arg(PlatformWords::word("Keychain"));
  QFormLayout* listing = section(tr("Listing buckets"), footer);
  if (const Field* token = fieldOf(tokenKey))
    addFieldRow(listing, *token, tr("API token (optional)"), false);
}

// Closes the form for each preset, R2 included. Rclone entries get one more section, which tells
// where the connection is saved; its path is read when the rows are built.
void EditorForm::addStartIn() {
  QFormLayout* form = section({}, m_model.rootFooter());
  auto* root = new QLineEdit(m_model.root(), m_rows);
  root->setObjectName(QStringLiteral("root"));
  root->setAccessibleName(tr("Start in"));
  root->setPlaceholderText(m_model.rootPrompt());
  connect(root, &QLineEdit::textEdited, &m_model, &EditorModel::setRoot);
  m_syncers.append([this, root] {
    if (root->text() != m_model.root()) root->setText(m_model.root());
  });
  form->addRow(tr("Start in"), root);
  if (!m_model.editsRclone()) return;
  QFormLayout* saved = section({}, m_model.rcloneFooter());
  auto* row = new QWidget(m_rows);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  auto* icon = new QLabel(row);
  icon->setPixmap(EditorGlyphs::pixmap(QStringLiteral("doc.text"), 14, devicePixelRatioF()));
  h->addWidget(icon);
  auto* text = captionLabel(m_model.savedInText(m_connections.rclonePath()), row);
  text->setObjectName(QStringLiteral("savedIn"));
  h->addWidget(text, 1);
  saved->addRow(row);
}

}  // namespace vfsapp
