/*
 * Draws an InfoModel as a scrolling column: a heading with icon and name, read-only sections, an
 * editor for headers and metadata, and an error line. The constructor builds the fixed widgets
 * once and connects them, then refresh copies the model's state into them at the start and again
 * whenever the model reports a change. Edits travel the other way: a field hands its text to the
 * model and the panel waits for the changed signal to redraw. Sections are thrown away and rebuilt
 * at each refresh, while editor fields are kept and written only where their text differs, so that
 * typing isn't disturbed.
 */
#include "Views/Actions/InfoPanel.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Helpers/Formats.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Icons.h"
#include "Views/Widgets/ErrorText.h"

namespace vfsapp {

namespace {

// Values are shown as plain text, so markup in a name or a metadata value appears as written
// instead of being rendered. The label is read aloud under the row's label, since the value alone
// says little.
QLabel* valueLabel(const InfoModel::Row& row, QWidget* parent) {
  auto* l = new QLabel(row.value, parent);
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  if (row.selectable)
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  if (row.monospaced) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(l->font().pointSizeF() * 0.85);
    l->setFont(f);
  }
  // The cap is measured after the font is set, so it counts lines of the font really used. With
  // maxLines 3 and a line spacing of 16 the label is at most 16 * 3 + 4 = 52 pixels high. Zero
  // means no limit.
  if (row.maxLines > 0) l->setMaximumHeight(l->fontMetrics().lineSpacing() * row.maxLines + 4);
  l->setAccessibleName(row.label);
  return l;
}

// Empties a layout and keeps the layout itself. takeAt hands over the item, which must be deleted
// here, but deleting an item doesn't delete its widget, hence the separate deleteLater. Widgets
// inside a nested layout would not be reached, so callers add widgets only.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
}

}  // namespace

InfoPanel::InfoPanel(InfoModel& model, QWidget* parent) : QScrollArea(parent), m_model(model) {
  setAccessibleName(QStringLiteral("Info"));
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setMinimumWidth(260);
  setMaximumWidth(420);
  auto* body = new QWidget(this);
  m_layout = new QVBoxLayout(body);

  m_heading = new QWidget(body);
  auto* heading = new QHBoxLayout(m_heading);
  heading->setContentsMargins(0, 0, 0, 0);
  heading->setSpacing(10);
  m_icon = new QLabel(m_heading);
  m_icon->setFixedSize(40, 40);
  auto* names = new QVBoxLayout;
  m_name = plainLabel(QString(), m_heading);
  QFont bold = m_name->font();
  bold.setBold(true);
  m_name->setFont(bold);
  m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_name->setWordWrap(true);
  m_kind = plainLabel(QString(), m_heading);
  m_kind->setForegroundRole(QPalette::PlaceholderText);
  names->addWidget(m_name);
  names->addWidget(m_kind);
  heading->addWidget(m_icon);
  heading->addLayout(names, 1);
  m_layout->addWidget(m_heading);

  m_sections = new QWidget(body);
  m_sectionsLayout = new QVBoxLayout(m_sections);
  m_sectionsLayout->setContentsMargins(0, 0, 0, 0);
  m_layout->addWidget(m_sections);

  // The editor: built once, filled from the model.
  m_editor = new QWidget(body);
  auto* editor = new QVBoxLayout(m_editor);
  editor->setContentsMargins(0, 0, 0, 0);
  auto* headersBox = new QGroupBox(QStringLiteral("HTTP headers"), m_editor);
  auto* headersForm = new QFormLayout(headersBox);
  headersForm->setRowWrapPolicy(
      QFormLayout::WrapAllRows);  // labels above: the values get the whole width
  for (InfoModel::Header h : InfoModel::headers()) {
    auto* field = new QLineEdit(headersBox);
    field->setAccessibleName(InfoModel::headerLabel(h));
    // textEdited fires for the user's typing and not for setText, so refresh can write a field
    // without sending the text back to the model. The header is captured by value because the loop
    // variable is gone when the signal arrives.
    connect(field, &QLineEdit::textEdited, this,
            [this, h](const QString& text) { m_model.setHeader(h, text); });
    headersForm->addRow(InfoModel::headerLabel(h), field);
    m_headers.insert(int(h), field);
  }
  editor->addWidget(headersBox);
  m_metadataBox = new QGroupBox(QStringLiteral("Metadata"), m_editor);
  auto* metadata = new QVBoxLayout(m_metadataBox);
  // The existing keys have a form of their own, apart from the row for a new key, so
  // rebuildMetadataRows can empty it without touching what is being typed below.
  m_metadataRows = new QFormLayout;
  metadata->addLayout(m_metadataRows);
  auto* addRow = new QHBoxLayout;
  m_newKey = new QLineEdit(m_metadataBox);
  m_newKey->setPlaceholderText(QStringLiteral("key"));
  m_newKey->setAccessibleName(QStringLiteral("key"));
  m_newValue = new QLineEdit(m_metadataBox);
  m_newValue->setPlaceholderText(QStringLiteral("value"));
  m_newValue->setAccessibleName(QStringLiteral("value"));
  m_add = new QToolButton(m_metadataBox);
  m_add->setIcon(Glyphs::icon(QStringLiteral("plus.circle")));
  m_add->setAutoRaise(true);
  m_add->setAccessibleName(QStringLiteral("Add Metadata"));
  m_add->setToolTip(QStringLiteral("Add Metadata"));
  addRow->addWidget(m_newKey);
  addRow->addWidget(m_newValue);
  addRow->addWidget(m_add);
  metadata->addLayout(addRow);
  connect(m_newKey, &QLineEdit::textEdited, &m_model, &InfoModel::setNewKey);
  connect(m_newValue, &QLineEdit::textEdited, &m_model, &InfoModel::setNewValue);
  connect(m_add, &QToolButton::clicked, &m_model, &InfoModel::add);
  // Return in the value field adds the pair just as the button does. The model already holds both
  // texts from the textEdited connections, so add needs no arguments.
  connect(m_newValue, &QLineEdit::returnPressed, &m_model, &InfoModel::add);
  editor->addWidget(m_metadataBox);

  m_objectBox = new QGroupBox(QStringLiteral("Object"), m_editor);
  m_objectLayout = new QVBoxLayout(m_objectBox);
  editor->addWidget(m_objectBox);

  auto* saveBox = new QWidget(m_editor);
  auto* saveLayout = new QVBoxLayout(saveBox);
  saveLayout->setContentsMargins(0, 0, 0, 0);
  auto* buttons = new QHBoxLayout;
  m_revert = new QPushButton(QStringLiteral("Revert"), saveBox);
  m_save = new QPushButton(QStringLiteral("Save Headers"), saveBox);
  m_spinner = new QProgressBar(saveBox);
  // An empty range makes the bar a busy indicator with no percentage.
  m_spinner->setRange(0, 0);
  m_spinner->setMaximumWidth(60);
  m_spinner->setTextVisible(false);
  m_spinner->setAccessibleName(QStringLiteral("Saving"));
  buttons->addWidget(m_revert);
  buttons->addStretch();
  buttons->addWidget(m_spinner);
  buttons->addWidget(m_save);
  saveLayout->addLayout(buttons);
  auto* footer = new QLabel(
      QStringLiteral("Saving rewrites the object in place with a server-side copy."), saveBox);
  footer->setWordWrap(true);
  footer->setForegroundRole(QPalette::PlaceholderText);
  saveLayout->addWidget(footer);
  editor->addWidget(saveBox);
  connect(m_revert, &QPushButton::clicked, &m_model, &InfoModel::revert);
  connect(m_save, &QPushButton::clicked, &m_model, &InfoModel::save);
  m_layout->addWidget(m_editor);

  m_error = ErrorText::label(body);
  m_error->setAccessibleName(QStringLiteral("Error"));
  m_layout->addWidget(m_error);
  m_layout->addStretch();
  setWidget(body);

  // The first refresh is called by hand, because the model may have been filled before this
  // connection existed.
  connect(&m_model, &InfoModel::changed, this, &InfoPanel::refresh);
  refresh();
}

// isVisible is also false while a parent is hidden, so this gives an empty text whenever the panel
// itself is off screen, even if the model has an error.
QString InfoPanel::errorText() const { return m_error->isVisible() ? m_error->text() : QString(); }

// Builds one titled box with a row for each value and, if there is one, a note across the full
// width below. The box belongs to m_sections, but the caller has to put it into the layout. An
// untitled section still gets a name for screen readers.
QGroupBox* InfoPanel::section(const InfoModel::Section& s) {
  auto* box = new QGroupBox(s.title, m_sections);
  box->setAccessibleName(s.title.isEmpty() ? QStringLiteral("Details") : s.title);
  auto* form = new QFormLayout(box);
  form->setRowWrapPolicy(QFormLayout::WrapLongRows);
  for (const InfoModel::Row& row : s.rows) form->addRow(row.label, valueLabel(row, box));
  if (!s.note.isEmpty()) {
    auto* note = plainLabel(s.note, box);
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);
    form->addRow(note);
  }
  return box;
}

// Replaces all read-only content: first the general sections, then the object box inside the
// editor. Nothing here holds user input, so building anew is simpler than comparing.
void InfoPanel::rebuildSections() {
  clearLayout(m_sectionsLayout);
  for (const InfoModel::Section& s : m_model.sections()) m_sectionsLayout->addWidget(section(s));
  clearLayout(m_objectLayout);
  const std::optional<InfoModel::Section> object = m_model.objectSection();
  m_objectBox->setVisible(object.has_value());
  if (object) {
    auto* form = new QFormLayout;
    // The form sits in a holder widget so that clearLayout finds one widget to delete, and the
    // rows go with it as its children.
    auto* holder = new QWidget(m_objectBox);
    holder->setLayout(form);
    form->setContentsMargins(0, 0, 0, 0);
    for (const InfoModel::Row& row : object->rows) form->addRow(row.label, valueLabel(row, holder));
    m_objectLayout->addWidget(holder);
  }
}

// Brings the metadata rows in line with the model in one of two ways. When the list of keys has
// changed, all rows are built again; otherwise the existing fields stay and only differing values
// are written. Editing a value leaves the keys alone, so the field being typed in survives with
// its focus and cursor.
void InfoPanel::rebuildMetadataRows() {
  const QStringList keys = m_model.metadataKeys();
  const ObjectMeta current = m_model.current();
  if (keys != m_shownKeys) {
    m_shownKeys = keys;
    // Taken out and deleted later: the row's own remove button may be what is running now.
    while (m_metadataRows->rowCount() > 0) {
      const QFormLayout::TakeRowResult taken = m_metadataRows->takeRow(0);
      for (QLayoutItem* item : {taken.labelItem, taken.fieldItem}) {
        if (!item) continue;
        if (QWidget* w = item->widget()) {
          // The old fields live on until the event loop deletes them. Without their names cleared,
          // findChild could return a dying "meta:" field instead of the new one for the same key.
          for (QObject* child : w->findChildren<QObject*>()) child->setObjectName(QString());
          // Deletion comes later, so the row is hidden now; it is out of the layout and would
          // otherwise stay painted at its old place.
          w->hide();
          w->deleteLater();
        }
        delete item;
      }
    }
    for (const QString& key : keys) {
      auto* row = new QWidget(m_metadataBox);
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(0, 0, 0, 0);
      auto* value = new QLineEdit(current.metadata.value(key), row);
      value->setAccessibleName(key);
      // The name is how the update path below finds the field again. For a key "owner" it is
      // "meta:owner".
      value->setObjectName(QStringLiteral("meta:") + key);
      auto* remove = new QToolButton(row);
      remove->setIcon(Glyphs::icon(QStringLiteral("minus.circle")));
      remove->setAutoRaise(true);
      remove->setAccessibleName(QStringLiteral("Remove %1").arg(key));
      remove->setToolTip(QStringLiteral("Remove %1").arg(key));
      h->addWidget(value, 1);
      h->addWidget(remove);
      connect(value, &QLineEdit::textEdited, this,
              [this, key](const QString& text) { m_model.setMetadataValue(key, text); });
      connect(remove, &QToolButton::clicked, this, [this, key] { m_model.removeMetadataKey(key); });
      auto* label = plainLabel(key, m_metadataBox);
      label->setForegroundRole(QPalette::PlaceholderText);
      m_metadataRows->addRow(label, row);
    }
    return;
  }
  // setText moves the cursor to the end, so a field that already shows the model's value is left
  // alone.
  for (const QString& key : keys)
    if (auto* field = m_metadataBox->findChild<QLineEdit*>(QStringLiteral("meta:") + key);
        field && field->text() != current.metadata.value(key))
      field->setText(current.metadata.value(key));
}

// The single path from model to widgets. Without an entry the heading is hidden and keeps its old
// contents. The editor's fields are updated only while the editor is shown, so they may be stale
// while hidden and are caught up on the next refresh that shows them.
void InfoPanel::refresh() {
  const std::optional<Entry>& entry = m_model.entry();
  m_heading->setVisible(entry.has_value());
  if (entry) {
    m_icon->setPixmap(Icons::icon(*entry).pixmap(QSize(40, 40), devicePixelRatioF()));
    m_name->setText(entry->name);
    m_kind->setText(kindName(*entry));
  }
  rebuildSections();
  const bool editor = m_model.editorShown();
  m_editor->setVisible(editor);
  if (editor) {
    for (InfoModel::Header h : InfoModel::headers()) {
      QLineEdit* field = m_headers.value(int(h));
      // Writing only a differing text keeps the cursor in place when the change came from this
      // very field.
      if (field->text() != m_model.header(h)) field->setText(m_model.header(h));
    }
    rebuildMetadataRows();
    if (m_newKey->text() != m_model.newKey()) m_newKey->setText(m_model.newKey());
    if (m_newValue->text() != m_model.newValue()) m_newValue->setText(m_model.newValue());
    m_add->setEnabled(m_model.canAdd());
    m_revert->setEnabled(m_model.canRevert());
    m_save->setEnabled(m_model.canSave());
    m_spinner->setVisible(m_model.saving());
  }
  m_error->setVisible(m_model.error().has_value());
  m_error->setText(m_model.error().value_or(QString()));
}

}  // namespace vfsapp
