/*
 * Builds the editable form for each lifecycle rule of a bucket on top of the shared RuleListTab.
 * The constructor hands the base the model's getters and actions, and ruleEditor() makes the
 * fields for one rule. Typing goes straight into the model's buffer through a small `edit` helper
 * that copies the rule, changes one field and stores it again. Fields find their rule by index, so
 * the handlers that read the buffer check that index first.
 */
#include "Views/Admin/LifecycleTab.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Admin/BucketSettingsModel.h"
#include "Admin/RuleFields.h"
#include "Views/Admin/AdminParts.h"
#include "Views/Widgets/ErrorText.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

namespace {
const QColor kOrange(0xe0, 0x7b, 0x00);
}

// The callbacks capture the `model` parameter and not a member, because they are made before the
// base class is constructed.
LifecycleTab::LifecycleTab(BucketSettingsModel& model, QWidget* parent)
    : RuleListTab(
          model,
          {BucketSettingsModel::Part::Lifecycle, QStringLiteral("Save Lifecycle"),
           QStringLiteral("No lifecycle rules: objects are kept until deleted."),
           [&model] { return model.lifecycle().size(); },
           [&model] { return model.lifecycleEdited(); },
           [&model] { return model.canSaveLifecycle(); }, &BucketSettingsModel::addLifecycleRule,
           &BucketSettingsModel::revertLifecycle, &BucketSettingsModel::saveLifecycle},
          parent) {
  // Called here and not from the base constructor: until the base is complete, a virtual call
  // would not reach this class's ruleEditor().
  start();
}

// Builds the box for the rule at `index`, filled from the buffer as it is now. `rule` refers into
// that buffer and is used only while building; the signal handlers keep the index instead.
QWidget* LifecycleTab::ruleEditor(qsizetype index) {
  auto* box = new QGroupBox(rulesPage());
  auto* column = new QVBoxLayout(box);
  column->setSpacing(6);
  const LifecycleRule& rule = m_model.lifecycle()[index];
  // Changes one field of this rule in the buffer.
  auto edit = [this, index](const std::function<void(LifecycleRule&)>& change) {
    // The list may have become shorter since this editor was built; a late signal is then ignored
    // instead of reading past the end.
    if (index >= m_model.lifecycle().size()) return;
    LifecycleRule r = m_model.lifecycle()[index];
    change(r);
    m_model.setLifecycleRule(index, r);
  };

  // A rule that also uses what these fields can't show: marked with its words, and only its
  // name, Enabled and Remove are offered.
  const bool marked = RuleFields::isMarked(rule);
  if (marked) {
    box->setObjectName(QStringLiteral("markedRule"));
    auto* markRow = new QHBoxLayout;
    auto* glyph = new QLabel(box);
    glyph->setPixmap(
        Glyphs::icon(QStringLiteral("exclamationmark.triangle"), kOrange).pixmap(16, 16));
    markRow->addWidget(glyph, 0, Qt::AlignTop);
    auto* words = plainText(new QLabel(RuleFields::markText(rule), box));
    words->setWordWrap(true);
    words->setAccessibleName(QStringLiteral("Rule note"));
    markRow->addWidget(words, 1);
    column->addLayout(markRow);
  }

  auto* first = new QHBoxLayout;
  auto* name = new QLineEdit(RuleFields::shownText(rule.id), box);
  // An edit replaces the whole name with the field's text. A name shown cut is therefore
  // read-only, or typing would overwrite the full one with the short form. The prefix and the
  // storage class follow the same rule.
  name->setReadOnly(RuleFields::isCut(rule.id));
  name->setPlaceholderText(QStringLiteral("Rule name"));
  name->setAccessibleName(QStringLiteral("Rule name"));
  name->setMaximumWidth(220);
  first->addWidget(name);
  auto* enabled = new QCheckBox(QStringLiteral("Enabled"), box);
  enabled->setChecked(rule.enabled);
  first->addWidget(enabled);
  first->addStretch(1);
  auto* remove = new QPushButton(QStringLiteral("Remove Rule"), box);
  QPalette red = remove->palette();
  red.setColor(QPalette::ButtonText, ErrorText::color());
  remove->setPalette(red);
  first->addWidget(remove);
  column->addLayout(first);
  // textEdited reports typing only, not setText() from code. The inner lambda may take `t` by
  // reference because edit() runs it before returning.
  connect(name, &QLineEdit::textEdited, this,
          [edit](const QString& t) { edit([&](LifecycleRule& r) { r.id = t; }); });
  // Connected after setChecked() above, so filling in the initial state doesn't count as an edit.
  connect(enabled, &QCheckBox::toggled, this,
          [edit](bool on) { edit([&](LifecycleRule& r) { r.enabled = on; }); });
  connect(remove, &QPushButton::clicked, this,
          [this, index] { m_model.removeLifecycleRule(index); });

  // One fixed width for the labels puts the fields of the rows below each other.
  auto label = [box](const QString& text) {
    auto* l = new QLabel(text, box);
    l->setFixedWidth(200);
    return l;
  };
  auto* prefixRow = new QHBoxLayout;
  prefixRow->addWidget(label(QStringLiteral("Prefix")));
  auto* prefix = new QLineEdit(RuleFields::shownText(rule.prefix), box);
  // A marked rule's filter may be more than its prefix: "everything" would say what it isn't.
  prefix->setPlaceholderText(marked ? QString() : QStringLiteral("everything"));
  prefix->setAccessibleName(QStringLiteral("Prefix"));
  prefix->setReadOnly(RuleFields::isCut(rule.prefix));
  prefix->setEnabled(!marked);
  prefixRow->addWidget(prefix, 1);
  column->addLayout(prefixRow);
  connect(prefix, &QLineEdit::textEdited, this,
          [edit](const QString& t) { edit([&](LifecycleRule& r) { r.prefix = t; }); });

  // One days row: the count in the locale, "never" while unset; a count below 1 is unset.
  using Member = std::optional<qint32> LifecycleRule::*;
  // Captures by reference because it is called only inside this function. The handlers it connects
  // live longer, so they capture by value.
  auto days = [&, marked](const QString& text, Member member) {
    auto* row = new QHBoxLayout;
    row->addWidget(label(text));
    auto* field = new QLineEdit(RuleFields::daysText(rule.*member), box);
    field->setPlaceholderText(QStringLiteral("never"));
    field->setAccessibleName(text);
    field->setFixedWidth(70);
    field->setEnabled(!marked);
    row->addWidget(field);
    row->addWidget(Style::secondaryLabel(QStringLiteral("days"), box));
    // Each keystroke updates the buffer, but the field isn't rewritten while the user types, as
    // that would disturb the cursor.
    connect(field, &QLineEdit::textEdited, this, [edit, member](const QString& t) {
      edit([&](LifecycleRule& r) { r.*member = RuleFields::readDays(t); });
    });
    // Once editing ends the field shows what was really stored. Typing 0, for example, stores no
    // value, so the field empties and "never" appears.
    connect(field, &QLineEdit::editingFinished, this, [this, index, field, member] {
      if (index < m_model.lifecycle().size())
        field->setText(RuleFields::daysText(m_model.lifecycle()[index].*member));
    });
    column->addLayout(row);
    return row;
  };
  days(QStringLiteral("Delete objects after"), &LifecycleRule::expirationDays);
  days(QStringLiteral("Delete old versions after"), &LifecycleRule::noncurrentExpirationDays);
  days(QStringLiteral("Abort unfinished uploads after"), &LifecycleRule::abortIncompleteDays);
  // The row is kept so that the storage class can stand beside the day count it belongs to.
  QHBoxLayout* move =
      days(QStringLiteral("Move to storage class after"), &LifecycleRule::transitionDays);
  // An unset class shows as an empty field, with the placeholder as an example of a value.
  const QString storageText = rule.transitionStorageClass.value_or(QString());
  auto* storageClass = new QLineEdit(RuleFields::shownText(storageText), box);
  storageClass->setReadOnly(RuleFields::isCut(storageText));
  storageClass->setEnabled(!marked);
  storageClass->setPlaceholderText(QStringLiteral("GLACIER_IR"));
  storageClass->setAccessibleName(QStringLiteral("Storage class"));
  storageClass->setFixedWidth(130);
  move->addWidget(storageClass);
  move->addStretch(1);
  connect(storageClass, &QLineEdit::textEdited, this, [edit](const QString& t) {
    edit([&](LifecycleRule& r) { r.transitionStorageClass = RuleFields::readStorageClass(t); });
  });
  return box;
}

}  // namespace vfsapp
