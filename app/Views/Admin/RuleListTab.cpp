/*
 * Keeps a scrolling column of rule editors in step with a buffer that is reached through the
 * callbacks in m_spec. start() does the first rebuild() and refresh(); from then on the model's
 * buffersReplaced signal rebuilds the editors, while its changed signal only updates the error
 * line and the buttons. rebuild() empties the column and hands over to buildMore(), which calls
 * itself again from a zero timer until m_built reaches the rule count.
 */
#include "Views/Admin/RuleListTab.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "Views/Admin/AdminParts.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

RuleListTab::RuleListTab(BucketSettingsModel& model, Rules rules, QWidget* parent)
    : QWidget(parent), m_model(model), m_spec(std::move(rules)) {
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
  m_save = new QPushButton(m_spec.saveText, this);
  row->addWidget(m_add);
  row->addStretch(1);
  row->addWidget(m_revert);
  row->addWidget(m_save);
  column->addLayout(row);

  // The spec holds member function pointers of the model, so each click goes straight to the model
  // and comes back here only as one of the two signals below.
  connect(m_add, &QPushButton::clicked, &m_model, m_spec.add);
  connect(m_revert, &QPushButton::clicked, &m_model, m_spec.revert);
  connect(m_save, &QPushButton::clicked, &m_model, m_spec.save);
  connect(&m_model, &BucketSettingsModel::buffersReplaced, this, &RuleListTab::rebuild);
  connect(&m_model, &BucketSettingsModel::changed, this, &RuleListTab::refresh);
}

// Kept out of the constructor because rebuild() reaches ruleEditor(), which is pure virtual until
// the derived class is constructed.
void RuleListTab::start() {
  rebuild();
  refresh();
}

void RuleListTab::rebuild() {
  ++m_generation;
  // takeAt() passes the item to the caller, who must delete it. The widget goes through
  // deleteLater(), so an editor whose own signal led here survives until control returns to the
  // event loop.
  while (QLayoutItem* item = m_rulesLayout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const qsizetype count = m_spec.count();
  // A part that couldn't be read has no rules to tell of: its failure shows above.
  if (count == 0 && !m_model.partError(m_spec.part)) {
    auto* note = Style::secondaryLabel(m_spec.noRules, m_rules);
    note->setContentsMargins(Style::kSpacing, Style::kSpacing, Style::kSpacing, Style::kSpacing);
    m_rulesLayout->addWidget(note);
  }
  // This stretch stays the last item: buildMore() inserts at count() - 1, just above it.
  m_rulesLayout->addStretch(1);
  m_built = 0;
  buildMore(kFirstEditors);
}

// Adds the next editors, at most `batch` of them; a long list is built a batch per turn of the
// event loop, so the window answers while it grows.
void RuleListTab::buildMore(qsizetype batch) {
  const qsizetype count = m_spec.count();
  const qsizetype end = std::min(count, m_built + batch);
  for (; m_built < end; ++m_built)
    m_rulesLayout->insertWidget(m_rulesLayout->count() - 1, ruleEditor(m_built));
  if (m_built < count) {
    // A rebuild in the meantime raises m_generation, and the old timer then does nothing instead
    // of adding editors to the new column. With 45 rules, 30 are built at once, then 10, then 5.
    QTimer::singleShot(0, this, [this, generation = m_generation] {
      if (generation == m_generation) buildMore(kEditorsPerTurn);
    });
  }
}

void RuleListTab::refresh() {
  const std::optional<QString> error = m_model.partError(m_spec.part);
  m_errorText->setText(error.value_or(QString()));
  m_errorLine->setVisible(error.has_value());
  m_revert->setEnabled(m_spec.edited());
  m_save->setEnabled(m_spec.canSave());
}

}  // namespace vfsapp
