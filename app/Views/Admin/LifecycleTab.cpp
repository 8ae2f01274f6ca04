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
#include "Views/Widgets/Style.h"

namespace vfsapp {

LifecycleTab::LifecycleTab(BucketSettingsModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Style::kSpacing, Style::kSpacing, Style::kSpacing, Style::kSpacing);
  column->setSpacing(Style::kSpacing);
  m_errorLine = AdminParts::infoLine(this, &m_errorText);
  column->addWidget(m_errorLine);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_rules = new QWidget(scroll);
  m_rulesLayout = new QVBoxLayout(m_rules);
  m_rulesLayout->setSpacing(10);
  scroll->setWidget(m_rules);
  column->addWidget(scroll, 1);

  auto* row = new QHBoxLayout;
  m_add = new QPushButton(QStringLiteral("Add Rule"), this);
  m_revert = new QPushButton(QStringLiteral("Revert"), this);
  m_save = new QPushButton(QStringLiteral("Save Lifecycle"), this);
  row->addWidget(m_add);
  row->addStretch(1);
  row->addWidget(m_revert);
  row->addWidget(m_save);
  column->addLayout(row);

  connect(m_add, &QPushButton::clicked, &m_model, &BucketSettingsModel::addLifecycleRule);
  connect(m_revert, &QPushButton::clicked, &m_model, &BucketSettingsModel::revertLifecycle);
  connect(m_save, &QPushButton::clicked, &m_model, &BucketSettingsModel::saveLifecycle);
  connect(&m_model, &BucketSettingsModel::buffersReplaced, this, &LifecycleTab::rebuild);
  connect(&m_model, &BucketSettingsModel::changed, this, &LifecycleTab::refresh);
  rebuild();
  refresh();
}

void LifecycleTab::rebuild() {
  while (QLayoutItem* item = m_rulesLayout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  if (m_model.lifecycle().isEmpty()) {
    auto* note = Style::secondaryLabel(
        QStringLiteral("No lifecycle rules: objects are kept until deleted."), m_rules);
    note->setContentsMargins(Style::kSpacing, Style::kSpacing, Style::kSpacing, Style::kSpacing);
    m_rulesLayout->addWidget(note);
  }
  for (qsizetype i = 0; i < m_model.lifecycle().size(); ++i)
    m_rulesLayout->addWidget(ruleEditor(i));
  m_rulesLayout->addStretch(1);
}

QWidget* LifecycleTab::ruleEditor(qsizetype index) {
  auto* box = new QGroupBox(m_rules);
  auto* column = new QVBoxLayout(box);
  column->setSpacing(6);
  const LifecycleRule& rule = m_model.lifecycle()[index];
  // Changes one field of this rule in the buffer.
  auto edit = [this, index](const std::function<void(LifecycleRule&)>& change) {
    if (index >= m_model.lifecycle().size()) return;
    LifecycleRule r = m_model.lifecycle()[index];
    change(r);
    m_model.setLifecycleRule(index, r);
  };

  auto* first = new QHBoxLayout;
  auto* name = new QLineEdit(rule.id, box);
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
  connect(name, &QLineEdit::textEdited, this,
          [edit](const QString& t) { edit([&](LifecycleRule& r) { r.id = t; }); });
  connect(enabled, &QCheckBox::toggled, this,
          [edit](bool on) { edit([&](LifecycleRule& r) { r.enabled = on; }); });
  connect(remove, &QPushButton::clicked, this,
          [this, index] { m_model.removeLifecycleRule(index); });

  auto label = [box](const QString& text) {
    auto* l = new QLabel(text, box);
    l->setFixedWidth(200);
    return l;
  };
  auto* prefixRow = new QHBoxLayout;
  prefixRow->addWidget(label(QStringLiteral("Prefix")));
  auto* prefix = new QLineEdit(rule.prefix, box);
  prefix->setPlaceholderText(QStringLiteral("everything"));
  prefix->setAccessibleName(QStringLiteral("Prefix"));
  prefixRow->addWidget(prefix, 1);
  column->addLayout(prefixRow);
  connect(prefix, &QLineEdit::textEdited, this,
          [edit](const QString& t) { edit([&](LifecycleRule& r) { r.prefix = t; }); });

  // One days row: the count in the locale, "never" while unset; a count below 1 is unset.
  using Member = std::optional<qint32> LifecycleRule::*;
  auto days = [&](const QString& text, Member member) {
    auto* row = new QHBoxLayout;
    row->addWidget(label(text));
    auto* field = new QLineEdit(RuleFields::daysText(rule.*member), box);
    field->setPlaceholderText(QStringLiteral("never"));
    field->setAccessibleName(text);
    field->setFixedWidth(70);
    row->addWidget(field);
    row->addWidget(Style::secondaryLabel(QStringLiteral("days"), box));
    connect(field, &QLineEdit::textEdited, this, [edit, member](const QString& t) {
      edit([&](LifecycleRule& r) { r.*member = RuleFields::readDays(t); });
    });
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
  QHBoxLayout* move =
      days(QStringLiteral("Move to storage class after"), &LifecycleRule::transitionDays);
  auto* storageClass = new QLineEdit(rule.transitionStorageClass.value_or(QString()), box);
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

void LifecycleTab::refresh() {
  const std::optional<QString> error = m_model.partError(BucketSettingsModel::Part::Lifecycle);
  m_errorText->setText(error.value_or(QString()));
  m_errorLine->setVisible(error.has_value());
  m_revert->setEnabled(m_model.lifecycleEdited());
  m_save->setEnabled(m_model.canSaveLifecycle());
}

}  // namespace vfsapp
