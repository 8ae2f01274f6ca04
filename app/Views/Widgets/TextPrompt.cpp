/*
 * Builds a modal prompt around one line edit and turns both the action button and Return into the
 * committed signal. Each change of the field passes through updateButton, which enables the action
 * button only while the trimmed text isn't empty. A commit leaves the dialog open, so committed
 * can fire again until the owner closes it.
 */
#include "Views/Widgets/TextPrompt.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

TextPrompt::TextPrompt(const QString& title, const QString& label, const QString& text,
                       const QString& action, QWidget* parent)
    : QDialog(parent),
      m_title(plainLabel(title, this)),  // "Rename <name>": the name as written
      m_field(new QLineEdit(text, this)),
      m_cancel(new QPushButton(tr("Cancel"), this)),
      m_action(new QPushButton(action, this)) {
  setWindowTitle(title);
  setModal(true);
  m_title->setFont(Style::headline(m_title->font()));
  m_field->setPlaceholderText(label);
  m_field->setMinimumWidth(360);
  m_field->setAccessibleName(label);
  // Qt makes buttons in a dialog auto-default, so a focused Cancel would be clicked by Return;
  // switched off, it leaves Return to the prompt.
  m_cancel->setAutoDefault(false);
  m_action->setDefault(true);
  m_action->setAccessibleName(action);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_cancel);
  buttons->addWidget(m_action);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(12);
  layout->addWidget(m_title);
  layout->addWidget(m_field);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_action, &QPushButton::clicked, this, &TextPrompt::commit);
  connect(m_field, &QLineEdit::textChanged, this, &TextPrompt::updateButton);
  connect(m_field, &QLineEdit::textEdited, this, &TextPrompt::textEdited);
  // The field got its text before textChanged was connected, so the first button state has to be
  // set by hand.
  updateButton();
  m_field->setFocus();
  m_field->selectAll();
}

QString TextPrompt::text() const { return m_field->text(); }

void TextPrompt::setText(const QString& text) {
  // QLineEdit::setText moves the cursor to the end and drops the selection and undo history, so
  // writing back an equal text must do nothing.
  if (m_field->text() != text) m_field->setText(text);
}

void TextPrompt::keyPressEvent(QKeyEvent* event) {
  // Return commits whatever the text (the owner ignores a blank name); Escape cancels.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Enter on the keypad carries KeypadModifier and still counts as plain; Ctrl+Return, for one,
    // goes to QDialog without a commit.
    if (event->modifiers() & ~Qt::KeypadModifier) return QDialog::keyPressEvent(event);
    // QDialog would click the default button, which does nothing while disabled; the direct call
    // lets a blank text through too.
    commit();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TextPrompt::commit() { Q_EMIT committed(m_field->text()); }

void TextPrompt::updateButton() { m_action->setEnabled(!m_field->text().trimmed().isEmpty()); }

}  // namespace vfsapp
