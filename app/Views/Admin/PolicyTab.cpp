/*
 * Edits a bucket policy as plain text, with the model holding the buffer. Typing goes from the
 * editor to setPolicy(); the buttons act on the model alone, and their result returns through
 * buffersReplaced to showBuffer(). refresh() follows the changed signal and updates messages and
 * buttons without touching the text. m_showing separates text set by the program from text typed
 * by the user.
 */
#include "Views/Admin/PolicyTab.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include "Admin/BucketSettingsModel.h"
#include "Views/Admin/AdminParts.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

namespace {
const QColor kOrange(0xe0, 0x7b, 0x00);
}

PolicyTab::PolicyTab(BucketSettingsModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Style::kSpacing, Style::kSpacing, Style::kSpacing, Style::kSpacing);
  column->setSpacing(Style::kSpacing);
  m_errorLine = AdminParts::infoLine(this, &m_errorText);
  column->addWidget(m_errorLine);

  m_editor = new QPlainTextEdit(this);
  m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_editor->setAccessibleName(QStringLiteral("Policy"));
  column->addWidget(m_editor, 1);

  auto* row = new QHBoxLayout;
  // The sign and its text share one widget, so refresh() shows or hides them together.
  m_warning = new QWidget(this);
  auto* warning = new QHBoxLayout(m_warning);
  warning->setContentsMargins(0, 0, 0, 0);
  auto* mark = new QLabel(m_warning);
  mark->setPixmap(Glyphs::icon(QStringLiteral("exclamationmark.triangle"), kOrange).pixmap(16, 16));
  warning->addWidget(mark);
  m_warningText = new QLabel(QStringLiteral("Not valid JSON"), m_warning);
  QPalette orange = m_warningText->palette();
  orange.setColor(QPalette::WindowText, kOrange);
  m_warningText->setPalette(orange);
  warning->addWidget(m_warningText);
  row->addWidget(m_warning);
  m_template = new QPushButton(QStringLiteral("Public Read Template"), this);
  m_format = new QPushButton(QStringLiteral("Format"), this);
  m_revert = new QPushButton(QStringLiteral("Revert"), this);
  m_save = new QPushButton(QStringLiteral("Save Policy"), this);
  row->addWidget(m_template);
  row->addWidget(m_format);
  row->addStretch(1);
  row->addWidget(m_revert);
  row->addWidget(m_save);
  column->addLayout(row);

  // textChanged also fires for setPlainText(). Without the m_showing check, showing the buffer
  // would write it back to the model as an edit.
  connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
    if (!m_showing) m_model.setPolicy(editorText());
  });
  connect(m_template, &QPushButton::clicked, &m_model, &BucketSettingsModel::usePublicReadTemplate);
  connect(m_format, &QPushButton::clicked, &m_model, &BucketSettingsModel::format);
  connect(m_revert, &QPushButton::clicked, &m_model, &BucketSettingsModel::revertPolicy);
  connect(m_save, &QPushButton::clicked, &m_model, &BucketSettingsModel::savePolicy);
  connect(&m_model, &BucketSettingsModel::buffersReplaced, this, &PolicyTab::showBuffer);
  connect(&m_model, &BucketSettingsModel::changed, this, &PolicyTab::refresh);
  // First the text, then the messages and buttons, since the signals connected above report later
  // changes only.
  showBuffer();
  refresh();
}

// The editor's text character for character: the document keeps a no-break space and a line
// separator as they are (toPlainText() would turn them into a space and a line feed); only the
// breaks between its blocks become line feeds.
QString PolicyTab::editorText() const {
  // The raw text has U+2029 between blocks. Two lines holding { and } come back as {, U+2029, }
  // and become {, line feed, }.
  QString text = m_editor->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, u'\n');
  return text;
}

// The buffer was replaced (loaded, saved, formatted, reverted): the editor shows it.
void PolicyTab::showBuffer() {
  // Equal text is left alone, because setPlainText() would reset the cursor and the undo history.
  if (editorText() == m_model.policy()) return;
  m_showing = true;
  m_editor->setPlainText(m_model.policy());
  m_showing = false;
}

// Runs on each change of the model, so also while the user types; that is why it leaves the editor
// alone.
void PolicyTab::refresh() {
  const std::optional<QString> error = m_model.partError(BucketSettingsModel::Part::Policy);
  m_errorText->setText(error.value_or(QString()));
  m_errorLine->setVisible(error.has_value());
  const std::optional<QString> problem = m_model.policyProblem();
  // A missing problem hides the warning and clears its text, so no old message is left behind.
  m_warning->setVisible(problem.has_value());
  m_warningText->setText(problem.value_or(QString()));
  m_format->setEnabled(m_model.canFormat());
  m_revert->setEnabled(m_model.policyEdited());
  m_save->setText(m_model.policySaveTitle());
  m_save->setEnabled(m_model.canSavePolicy());
}

}  // namespace vfsapp
