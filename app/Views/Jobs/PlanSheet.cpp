/*
 * Shows what a job would do before it runs. The constructor builds a stack of three pages, opens
 * on the comparing one and, as its last step, has the model ask for the dry run; the model's
 * answered signal leads to showPlan, which fills the changes or the failure page and turns to it.
 * Run Now stays disabled until a plan has arrived, then hands the same job to the JobsService and
 * accepts the dialog.
 */
#include "Views/Jobs/PlanSheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "Stores/JobsService.h"
#include "Jobs/PlanModel.h"
#include "Views/Jobs/JobsTableParts.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {
namespace {

// The values are indexes into m_body, so they must keep the order in which the constructor adds
// the pages.
enum Page {
  ComparingPage,
  ChangesPage,
  FailedPage
};  // "Already up to date" is a page of the changes

}  // namespace

// The job is copied, so the dry run and a later Run Now both get the job as it was when the sheet
// opened. The service is kept by reference and must outlive the sheet.
PlanSheet::PlanSheet(JobsService& jobs, const Job& job, QWidget* parent)
    : QDialog(parent), m_jobs(jobs), m_job(job), m_model(new PlanModel(this)) {
  setWindowTitle(QStringLiteral("Preview"));
  setFixedSize(620, 560);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* head = new QVBoxLayout;
  head->setContentsMargins(16, 16, 16, 16);
  head->setSpacing(4);
  auto* title = plainLabel(QStringLiteral("Preview: ") + job.name, this);
  title->setFont(Style::title(title->font()));
  head->addWidget(title);
  head->addWidget(
      Style::captionLabel(QStringLiteral("A dry run — nothing has been changed."), this));
  outer->addLayout(head);
  outer->addWidget(Style::divider(this));

  m_body = new QStackedWidget(this);
  // Comparing…
  auto* comparing = new QWidget(m_body);
  auto* c = new QVBoxLayout(comparing);
  c->addStretch(1);
  auto* busy = new QProgressBar(comparing);
  // An equal minimum and maximum of 0 turns the bar into a busy indicator without a percentage.
  busy->setRange(0, 0);
  busy->setMaximumWidth(160);
  busy->setTextVisible(false);
  busy->setAccessibleName(QStringLiteral("Comparing…"));
  c->addWidget(busy, 0, Qt::AlignHCenter);
  c->addWidget(new QLabel(QStringLiteral("Comparing…"), comparing), 0, Qt::AlignHCenter);
  c->addStretch(1);
  m_body->addWidget(comparing);
  // The changes.
  auto* changes = new QWidget(m_body);
  auto* ch = new QVBoxLayout(changes);
  ch->setContentsMargins(0, 0, 0, 0);
  ch->setSpacing(0);
  m_counters = new QWidget(changes);
  m_countersRow = new QHBoxLayout(m_counters);
  m_countersRow->setContentsMargins(12, 12, 12, 12);
  m_countersRow->setSpacing(16);
  ch->addWidget(m_counters);
  m_pages = new QStackedWidget(changes);
  auto* pages = m_pages;
  m_list = new QTableView(pages);
  m_list->setAccessibleName(QStringLiteral("Planned changes"));
  auto* proxy = new JobsLookProxy(this);
  proxy->setSourceModel(m_model);
  m_list->setModel(proxy);
  m_list->setShowGrid(false);
  m_list->setSelectionMode(QAbstractItemView::NoSelection);
  m_list->setTextElideMode(Qt::ElideMiddle);
  m_list->setWordWrap(false);
  m_list->horizontalHeader()->hide();
  m_list->verticalHeader()->hide();
  m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 8);
  // The header has these sections only after setModel, so the resize modes must be set after it.
  // The numbers are PlanModel's, used here on the proxy's columns, so the proxy has to keep the
  // column order.
  m_list->horizontalHeader()->setSectionResizeMode(PlanModel::PathColumn, QHeaderView::Stretch);
  m_list->horizontalHeader()->setSectionResizeMode(PlanModel::SizeColumn, QHeaderView::Fixed);
  m_list->horizontalHeader()->resizeSection(PlanModel::SizeColumn, 90);
  pages->addWidget(m_list);
  auto* upToDate = new QWidget(pages);
  auto* u = new QVBoxLayout(upToDate);
  u->addStretch(1);
  auto* check = new QLabel(upToDate);
  check->setPixmap(
      Glyphs::icon(QStringLiteral("checkmark.circle"), palette().color(QPalette::PlaceholderText))
          .pixmap(40, 40));
  u->addWidget(check, 0, Qt::AlignHCenter);
  auto* done = new QLabel(QStringLiteral("Already up to date"), upToDate);
  QFont big = done->font();
  // A tenth-of-a-point result is fine here: 10 pt becomes 12 pt, 9 pt becomes 10.8 pt.
  big.setPointSizeF(big.pointSizeF() * 1.2);
  big.setWeight(QFont::DemiBold);
  done->setFont(big);
  u->addWidget(done, 0, Qt::AlignHCenter);
  u->addStretch(1);
  pages->addWidget(upToDate);
  ch->addWidget(pages, 1);
  m_note = Style::captionLabel(QString(), changes);
  m_note->setContentsMargins(8, 8, 8, 8);
  ch->addWidget(m_note);
  m_body->addWidget(changes);
  // The failure.
  auto* failed = new QScrollArea(m_body);
  // The label takes the width of the scroll area, so a long message wraps and scrolls down instead
  // of sideways.
  failed->setWidgetResizable(true);
  failed->setFrameShape(QFrame::NoFrame);
  m_errorText = new QLabel(failed);
  m_errorText->setWordWrap(true);
  // An error may quote file names or other text with angle brackets; plain text shows them as they
  // are instead of reading them as markup.
  m_errorText->setTextFormat(Qt::PlainText);
  m_errorText->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  m_errorText->setStyleSheet(QStringLiteral("color: #d70015;"));
  m_errorText->setContentsMargins(16, 16, 16, 16);
  failed->setWidget(m_errorText);
  m_body->addWidget(failed);
  outer->addWidget(m_body, 1);

  outer->addWidget(Style::divider(this));
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(16, 16, 16, 16);
  bottom->addStretch(1);
  m_close = new QPushButton(QStringLiteral("Close"), this);
  // A dialog's focused auto-default button takes over Return. With this off, Return stays with Run
  // Now even while Close has the focus.
  m_close->setAutoDefault(false);
  m_run = new QPushButton(QStringLiteral("Run Now"), this);
  m_run->setDefault(true);
  m_run->setEnabled(false);
  bottom->addWidget(m_close);
  bottom->addWidget(m_run);
  outer->addLayout(bottom);
  connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_run, &QPushButton::clicked, this, [this] {
    if (!m_model->plan()) return;
    // The run belongs to AppState: it goes on after this sheet has closed.
    m_jobs.run(m_job);
    accept();
  });

  m_body->setCurrentIndex(ComparingPage);
  // The model is this sheet's: closing the sheet cancels the dry run.
  connect(m_model, &PlanModel::answered, this, &PlanSheet::showPlan);
  // Loading comes last: the pages and the connection to showPlan must be in place before an answer
  // can arrive.
  m_model->load(m_jobs.engine(), m_job);
}

// This and error() return references into the model, so they are good for as long as the sheet
// lives. While both are empty, the dry run is still going.
const std::optional<Plan>& PlanSheet::plan() const { return m_model->plan(); }

const std::optional<QString>& PlanSheet::error() const { return m_model->error(); }

// Expects one plan per sheet: the counters are appended to the row without removing earlier ones,
// so a second plan would show them twice. With neither a plan nor an error, the page stays as it
// is.
void PlanSheet::showPlan() {
  const std::optional<Plan>& answer = m_model->plan();
  if (!answer) {
    if (const std::optional<QString>& error = m_model->error()) {
      m_errorText->setText(*error);
      m_body->setCurrentIndex(FailedPage);
    }
    m_run->setEnabled(false);
    return;
  }
  const Plan& plan = *answer;
  for (const PlanTexts::Counter& counter : PlanTexts::counters(plan)) {
    auto* item = new QWidget(m_counters);
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* icon = new QLabel(item);
    icon->setPixmap(Glyphs::icon(counter.look.symbol, counter.look.color).pixmap(16, 16));
    row->addWidget(icon);
    auto* text = new QLabel(counter.text(), item);
    // counterTexts finds the texts by this object name; the icons are labels too, but have no name
    // and are left out.
    text->setObjectName(QStringLiteral("counter"));
    row->addWidget(text);
    m_countersRow->addWidget(item);
  }
  // The stretch pushes the bytes to the far end of the row. Two new files of 5 and 6 bytes and one
  // stale file read "2 to add", "0 to update", "1 to delete", then "11 bytes to send".
  m_countersRow->addStretch(1);
  auto* send = Style::secondaryLabel(PlanTexts::toSend(plan), m_counters);
  send->setWordWrap(false);
  send->setObjectName(QStringLiteral("counter"));
  m_countersRow->addWidget(send);
  // Page 0 is the list and page 1 "Already up to date", in the order they were added. The counters
  // stay above either page, all at zero when there is nothing to do.
  m_pages->setCurrentIndex(plan.changes.isEmpty() ? 1 : 0);
  m_note->setText(PlanTexts::truncationNote(plan));
  m_note->setVisible(plan.truncated);
  m_body->setCurrentIndex(ChangesPage);
  m_run->setEnabled(true);
  // A disabled button can't take the focus, so this has to follow setEnabled.
  m_run->setFocus();
}

// False while comparing and after a failure, as there is no plan then; page 1 is chosen in
// showPlan when the plan has no changes.
bool PlanSheet::showsUpToDate() const { return m_model->plan() && m_pages->currentIndex() == 1; }

// findChildren goes through the children in the order they were created, so the counters come
// first and the bytes to send last. The list is empty before a plan is shown.
QStringList PlanSheet::counterTexts() const {
  QStringList out;
  for (const QLabel* label : m_counters->findChildren<QLabel*>(QStringLiteral("counter")))
    out << label->text();
  return out;
}

}  // namespace vfsapp
