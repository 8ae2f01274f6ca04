/*
 * Shows the sync jobs in a table, or an invitation to create one when there are none, between a
 * toolbar and a footer with the scheduler's state. JobsListModel supplies the rows through
 * JobsLookProxy, and row identities are turned back into Job records before a command acts on
 * them. Toolbar, menu, double-click and keys lead to the same few methods, which open a sheet or
 * call JobsService. Selection and record changes refresh everything through showState; scheduler
 * signals refresh only the footer.
 */
#include "Views/Jobs/JobsView.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "Client/Engine.h"
#include "Jobs/JobsListModel.h"
#include "Models/RecordModel.h"
#include "Platform/SchedulerAgent.h"
#include "Platform/SystemdTimerAgent.h"
#include "Stores/ConnectionsStore.h"
#include "Stores/JobsService.h"
#include "Stores/JobsStore.h"
#include "Stores/TransfersStore.h"
#include "Views/Jobs/HistorySheet.h"
#include "Views/Jobs/JobEditorSheet.h"
#include "Views/Jobs/JobsTableParts.h"
#include "Views/Jobs/PlanSheet.h"
#include "Views/Widgets/ErrorText.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {
namespace {

// Builds the page shown without jobs. The connection keeps its own copy of create, so the caller
// may pass a temporary.
QWidget* emptyPanel(QWidget* parent, const std::function<void()>& create) {
  auto* panel = new QWidget(parent);
  auto* v = new QVBoxLayout(panel);
  v->addStretch(1);
  auto* icon = new QLabel(panel);
  icon->setPixmap(Glyphs::icon(QStringLiteral("arrow.triangle.2.circlepath"),
                               Style::text(panel->palette(), Style::Tone::Secondary))
                      .pixmap(48, 48));
  v->addWidget(icon, 0, Qt::AlignHCenter);
  auto* title = Style::titleLabel(QStringLiteral("No sync jobs"), panel);
  v->addWidget(title, 0, Qt::AlignHCenter);
  auto* text = new QLabel(
      QStringLiteral("Save a copy, sync or move between any two places, preview it, and run it "
                     "by hand or on a schedule."),
      panel);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignHCenter);
  Style::setTone(text, Style::Tone::Secondary);
  // A wrapped label gets the height its width needs only when the layout sizes it (an aligned
  // one keeps the height of its unwrapped hint and is cut): centred between stretches instead.
  text->setFixedWidth(360);
  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  centred->addWidget(text);
  centred->addStretch(1);
  v->addLayout(centred);
  auto* button = new QPushButton(QStringLiteral("New Job…"), panel);
  QObject::connect(button, &QPushButton::clicked, panel, create);
  v->addWidget(button, 0, Qt::AlignHCenter);
  v->addStretch(1);
  return panel;
}

}  // namespace

// The services are held by reference and must outlive the view. Within the constructor, the table
// must get its model before its selection model is connected and before the delegate starts
// watching.
JobsView::JobsView(JobsStore& jobs, JobsService& jobsService, ConnectionsStore& connections,
                   TransfersStore& transfers, SchedulerAgent& scheduler, Engine& engine,
                   QWidget* parent)
    : QWidget(parent),
      m_jobsService(jobsService),
      m_connections(connections),
      m_scheduler(scheduler),
      m_engine(engine),
      m_model(new JobsListModel(jobs, transfers, connections, this)) {
  setWindowTitle(QStringLiteral("Sync Jobs"));
  setAccessibleName(QStringLiteral("Sync Jobs"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  m_toolbar = new QToolBar(QStringLiteral("Sync Jobs"), this);
  m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  m_toolbar->setIconSize(QSize(16, 16));
  auto* title = new QLabel(QStringLiteral("Sync Jobs"), m_toolbar);
  title->setFont(Style::title(title->font()));
  title->setContentsMargins(8, 0, 8, 0);
  m_toolbar->addWidget(title);
  // Takes up the free width, which pushes the actions to the right end of the toolbar.
  auto* spacer = new QWidget(m_toolbar);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  m_toolbar->addWidget(spacer);
  m_preview = m_toolbar->addAction(Glyphs::icon(QStringLiteral("eye")), QStringLiteral("Preview"));
  m_preview->setToolTip(QStringLiteral("Preview what the selected job would change"));
  m_run =
      m_toolbar->addAction(Glyphs::icon(QStringLiteral("play.fill")), QStringLiteral("Run Now"));
  m_run->setToolTip(QStringLiteral("Run the selected job now"));
  m_new = m_toolbar->addAction(Glyphs::icon(QStringLiteral("plus")), QStringLiteral("New Job"));
  m_new->setToolTip(QStringLiteral("New Sync Job"));
  outer->addWidget(m_toolbar);

  m_pages = new QStackedWidget(this);
  m_empty = emptyPanel(m_pages, [this] { edit(Job::blank()); });
  m_pages->addWidget(m_empty);
  m_table = new QTableView(m_pages);
  m_table->setAccessibleName(QStringLiteral("Jobs"));
  auto* proxy = new JobsLookProxy(this);
  proxy->setSourceModel(m_model);
  // When the selected job goes (deleted here or elsewhere), nothing is selected until the user
  // picks another row. Connected before the view's own handlers, which would otherwise move the
  // selection to a neighbour first.
  connect(proxy, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex&, int first, int last) {
            // Has to be read before the removal, while the selected row still has its old number.
            // With row 2 selected, removing rows 1 to 3 sets the flag, while removing only row 3
            // leaves it false and the selection stays.
            const QModelIndexList rows = m_table->selectionModel()->selectedRows();
            m_selectionGoing =
                !rows.isEmpty() && rows.first().row() >= first && rows.first().row() <= last;
          });
  connect(proxy, &QAbstractItemModel::rowsRemoved, this, [this] {
    if (!m_selectionGoing) return;
    // Reset before clearing the selection, because that emits selectionChanged and runs showState
    // while this handler is still active.
    m_selectionGoing = false;
    m_table->selectionModel()->clearSelection();
  });
  // This also gives the table a new selection model. The handlers above ask for it when they run,
  // but the selectionChanged connection further down needs it to exist already.
  m_table->setModel(proxy);
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->setSelectionMode(QAbstractItemView::SingleSelection);
  // Keeps the rows in the model's order.
  m_table->setSortingEnabled(false);
  m_table->setShowGrid(false);
  m_table->setWordWrap(false);
  // Cuts long texts in the middle, so both the start and the end of a from-and-to pair stay
  // readable.
  m_table->setTextElideMode(Qt::ElideMiddle);
  m_table->setAlternatingRowColors(true);
  m_table->setContextMenuPolicy(Qt::CustomContextMenu);
  m_table->verticalHeader()->hide();
  // Row height follows the font: a 16-pixel font gives rows of 26 pixels.
  m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 10);
  QHeaderView* header = m_table->horizontalHeader();
  header->setHighlightSections(false);
  header->setSectionResizeMode(JobsListModel::NameColumn, QHeaderView::Stretch);
  header->setSectionResizeMode(JobsListModel::FromToColumn, QHeaderView::Stretch);
  header->setSectionResizeMode(JobsListModel::ModeColumn, QHeaderView::Fixed);
  header->resizeSection(JobsListModel::ModeColumn, 60);
  // The user can drag this column and the next; the two stretched columns absorb the difference.
  header->setSectionResizeMode(JobsListModel::ScheduleColumn, QHeaderView::Interactive);
  header->resizeSection(JobsListModel::ScheduleColumn, 120);
  header->setSectionResizeMode(JobsListModel::LastRunColumn, QHeaderView::Interactive);
  header->resizeSection(JobsListModel::LastRunColumn, 190);
  header->setMinimumSectionSize(60);
  m_delegate = new RunningDelegate(m_table);
  // Only this column draws the spinner, though the delegate looks for running cells in all of
  // them.
  m_table->setItemDelegateForColumn(JobsListModel::LastRunColumn, m_delegate);
  // Comes after setModel, because the delegate's first scan reads the model from the view.
  m_delegate->watch(proxy);
  m_pages->addWidget(m_table);
  outer->addWidget(m_pages, 1);

  // The scheduler's state.
  m_footer = new QWidget(this);
  auto* footerColumn = new QVBoxLayout(m_footer);
  footerColumn->setContentsMargins(0, 0, 0, 0);
  footerColumn->setSpacing(0);
  auto* line = new QFrame(m_footer);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  footerColumn->addWidget(line);
  auto* footerRow = new QHBoxLayout;
  footerRow->setContentsMargins(10, 10, 10, 10);
  m_footerIcon = new QLabel(m_footer);
  footerRow->addWidget(m_footerIcon);
  m_footerText = plainLabel(QString(), m_footer);  // the scheduler's errors as written
  m_footerText->setFont(Style::caption(m_footerText->font()));
  Style::setTone(m_footerText, Style::Tone::Secondary);
  m_footerText->setWordWrap(true);
  // Lets the user copy an error message out of the footer.
  m_footerText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  footerRow->addWidget(m_footerText, 1);
  m_allow = new QPushButton(QStringLiteral("How to Allow…"), m_footer);
  m_allow->setToolTip(QStringLiteral("The scheduler's timer is masked"));
  footerRow->addWidget(m_allow);
  footerColumn->addLayout(footerRow);
  outer->addWidget(m_footer);

  // The job is looked up when the action fires, not when the button was enabled, so a row that
  // went away in between simply does nothing.
  connect(m_preview, &QAction::triggered, this, [this] {
    if (auto job = selectedJob()) preview(*job);
  });
  connect(m_run, &QAction::triggered, this, [this] {
    if (auto job = selectedJob()) run(*job);
  });
  connect(m_new, &QAction::triggered, this, [this] { edit(Job::blank()); });
  connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    // Takes the identity from the row that was double-clicked and does not rely on the selection
    // having moved there first.
    const QString id = index.data(RecordModel::IdentityRole).toString();
    if (auto job = m_model->firstOf({id})) edit(*job);
  });
  connect(m_table, &QWidget::customContextMenuRequested, this, &JobsView::openMenu);
  // Covers the user picking another row. The next connection covers record updates, which can
  // change the selected job or empty the table without any selection change.
  connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &JobsView::showState);
  connect(m_model, &RecordModel::recordsApplied, this, &JobsView::showState);
  connect(&scheduler, &SchedulerAgent::statusChanged, this, &JobsView::showFooter);
  connect(&scheduler, &SchedulerAgent::errorChanged, this, &JobsView::showFooter);
  connect(m_allow, &QPushButton::clicked, this, [this] {
    QMessageBox::information(
        this, QStringLiteral("Scheduled Jobs"),
        QStringLiteral("The scheduler's timer is masked, so scheduled jobs can't run while "
                       "VantrelFS is closed. To allow it, run:\n\nsystemctl --user unmask %1")
            .arg(SystemdTimerAgent::timerName()));
  });
  // Return opens the editor, Delete asks to delete (on the table).
  auto* open =
      new QShortcut(QKeySequence(Qt::Key_Return), m_table, nullptr, nullptr, Qt::WidgetShortcut);
  connect(open, &QShortcut::activated, this, [this] {
    if (auto job = selectedJob()) edit(*job);
  });
  // The keypad's Enter is a different key code from Return. It forwards to the first shortcut's
  // signal, so both share one handler.
  auto* enter =
      new QShortcut(QKeySequence(Qt::Key_Enter), m_table, nullptr, nullptr, Qt::WidgetShortcut);
  connect(enter, &QShortcut::activated, open, &QShortcut::activated);
  auto* remove = new QShortcut(QKeySequence::Delete, m_table, nullptr, nullptr, Qt::WidgetShortcut);
  // Only asks; the deletion itself waits for the button in the confirmation box.
  connect(remove, &QShortcut::activated, this, [this] {
    if (auto job = selectedJob()) confirmDelete(*job);
  });
  setTabOrder(m_table, m_allow);
  // No signal has arrived yet, so the first page, the buttons and the footer are set here.
  showState();
}

// The identity of the selected row, or an empty string without a selection. Single selection makes
// the first row the only one.
QString JobsView::selectedId() const {
  const QModelIndexList rows = m_table->selectionModel()->selectedRows();
  return rows.isEmpty() ? QString() : rows.first().data(RecordModel::IdentityRole).toString();
}

// Goes from row to identity to record on each call, so callers get the model's present version of
// the job and not one remembered from an earlier selection.
std::optional<Job> JobsView::selectedJob() const { return m_model->job(selectedId()); }

// Safe to call repeatedly, since it derives everything from the model and the selection. It ends
// with the footer because new records can add or remove the last scheduled job, which decides
// whether the footer shows.
void JobsView::showState() {
  m_pages->setCurrentWidget(m_model->rowCount() == 0 ? m_empty : m_table);
  const bool selected = selectedJob().has_value();
  m_preview->setEnabled(selected);
  m_run->setEnabled(selected);
  showFooter();
}

void JobsView::showFooter() {
  const SchedulerAgent& agent = m_scheduler;
  // Without a scheduled job the timer's state does not matter to the user, so the whole footer
  // goes, its button included.
  m_footer->setVisible(m_model->anyScheduled());
  // Only Enabled gets the checkmark; every other status shows the exclamation mark. The button is
  // narrower still and appears for RequiresApproval alone.
  const bool enabled = agent.status() == SchedulerAgent::Status::Enabled;
  m_footerIcon->setPixmap(Glyphs::icon(enabled ? QStringLiteral("clock.badge.checkmark")
                                               : QStringLiteral("clock.badge.exclamationmark"),
                                       palette().color(QPalette::PlaceholderText))
                              .pixmap(16, 16));
  m_footerText->setText(agent.summary());
  m_allow->setVisible(agent.status() == SchedulerAgent::Status::RequiresApproval);
}

// Builds the menu for the first job found among the identities. Without one it returns an empty
// menu and not null, so the caller must check isEmpty() and still owns the cleanup.
QMenu* JobsView::contextMenu(const QSet<QString>& ids, QWidget* parent) {
  auto* menu = new QMenu(parent);
  const std::optional<Job> job = m_model->firstOf(ids);
  if (!job) return menu;
  // The actions capture this copy by value, because they run after this method has returned. They
  // act on the job as it was when the menu was built, even if the model refreshes while the menu
  // is open.
  const Job j = *job;
  menu->addAction(QStringLiteral("Preview…"), this, [this, j] { preview(j); });
  menu->addAction(QStringLiteral("Run Now"), this, [this, j] { run(j); });
  menu->addSeparator();
  menu->addAction(QStringLiteral("Edit…"), this, [this, j] { edit(j); });
  menu->addAction(QStringLiteral("History…"), this, [this, j] { showHistory(j); });
  menu->addSeparator();
  menu->addAction(Glyphs::icon(QStringLiteral("trash"), ErrorText::color()),
                  QStringLiteral("Delete…"), this, [this, j] { confirmDelete(j); });
  return menu;
}

// The position is in the viewport's coordinates, as Qt reports it for scroll areas. That is why
// indexAt takes it as it is and the viewport, not the table, maps it to the screen.
void JobsView::openMenu(const QPoint& at) {
  // The rows under the click: the selection when the click is on it, else the clicked row.
  const QModelIndex clicked = m_table->indexAt(at);
  QSet<QString> ids;
  // A click below the last row has no valid index and leaves the set empty.
  if (clicked.isValid()) {
    if (m_table->selectionModel()->isRowSelected(clicked.row(), {}))
      ids.insert(selectedId());
    else
      ids.insert(clicked.data(RecordModel::IdentityRole).toString());
  }
  QMenu* menu = contextMenu(ids, this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // An empty menu is never shown and so never closed, which means its delete-on-close attribute
  // would not take effect; it is deleted here instead.
  if (menu->isEmpty()) {
    delete menu;
    return;
  }
  // Returns at once and leaves the menu open, so the menu must live on the heap and delete itself
  // when it closes.
  menu->popup(m_table->viewport()->mapToGlobal(at));
}

// Serves both new and existing jobs: a blank job makes the sheet a creation form. While one editor
// is open further requests are ignored, so two sheets can't edit at the same time.
void JobsView::edit(const Job& job) {
  if (m_editor) return;
  m_editor = new JobEditorSheet(m_connections, m_jobsService, job, this);
  m_editor->setAttribute(Qt::WA_DeleteOnClose);
  // Does not block, unlike exec(); the method returns while the sheet is still up, and the sheet
  // saves through the service it was given.
  m_editor->open();
}

// The sheet gets the service and the job and works on its own from there. A request made while a
// preview is open is dropped, even if it is for another job.
void JobsView::preview(const Job& job) {
  if (m_plan) return;
  m_plan = new PlanSheet(m_jobsService, job, this);
  m_plan->setAttribute(Qt::WA_DeleteOnClose);
  m_plan->open();
}

void JobsView::showHistory(const Job& job) {
  if (m_history) return;
  // Takes the engine directly, where the editor and the preview go through the jobs service.
  m_history = new HistorySheet(m_engine, job, this);
  m_history->setAttribute(Qt::WA_DeleteOnClose);
  m_history->open();
}

// Asks before deleting, one question at a time. Cancel, Escape and closing the box change nothing,
// since only the destructive button is connected to the removal.
void JobsView::confirmDelete(const Job& job) {
  if (m_confirm) return;
  m_confirm = new QMessageBox(
      QMessageBox::Warning, QStringLiteral("Delete “%1”?").arg(visibleName(job.name)),
      QStringLiteral("Delete “%1”?").arg(visibleName(job.name)), QMessageBox::Cancel, this);
  m_confirm->setInformativeText(QStringLiteral("Only the job is deleted; no files are touched."));
  plainText(m_confirm);
  QPushButton* remove =
      m_confirm->addButton(QStringLiteral("Delete Job"), QMessageBox::DestructiveRole);
  // Return answers with Cancel, so a stray key press after Delete does not remove the job.
  m_confirm->setDefaultButton(QMessageBox::Cancel);
  m_confirm->setAttribute(Qt::WA_DeleteOnClose);
  // Captures the job by value, because the box is still open long after this method and its
  // argument are gone.
  connect(remove, &QPushButton::clicked, this, [this, job] { m_jobsService.remove(job); });
  m_confirm->open();
}

// Starts without a question or a sheet; the table shows progress through its model's running role.
void JobsView::run(const Job& job) { m_jobsService.run(job); }

}  // namespace vfsapp
