// The jobs screen: the saved copy, sync and move jobs in a table with their schedules and last
// runs, the toolbar (Preview, Run Now, New Job), the job editor, preview and history sheets, the
// delete confirmation, and the scheduler's state under the table while some job has a schedule.
// The main window shows it in its detail area while the sidebar selects Jobs.
//
// Keys: Return opens the selected job's editor, Delete asks to delete it, Ctrl+N starts a new job;
// the table's context menu has Preview…, Run Now, Edit…, History… and Delete….
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

#include "Records/Job.h"
#include "Views/Jobs/HistorySheet.h"
#include "Views/Jobs/JobEditorSheet.h"
#include "Views/Jobs/PlanSheet.h"

class QAction;
class QLabel;
class QMenu;

class QPushButton;
class QStackedWidget;
class QTableView;
class QToolBar;

namespace vfsapp {

class ConnectionsStore;
class Engine;
class JobsListModel;
class JobsService;
class JobsStore;
class RunningDelegate;
class SchedulerAgent;
class TransfersStore;

class JobsView : public QWidget {
  Q_OBJECT

 public:
  JobsView(JobsStore& jobs, JobsService& jobsService, ConnectionsStore& connections,
           TransfersStore& transfers, SchedulerAgent& scheduler, Engine& engine,
           QWidget* parent = nullptr);

  JobsListModel* model() const { return m_model; }
  QTableView* table() const { return m_table; }
  QAction* previewAction() const { return m_preview; }
  QAction* runAction() const { return m_run; }
  QAction* newAction() const { return m_new; }
  QWidget* emptyState() const { return m_empty; }
  QWidget* footer() const { return m_footer; }
  QLabel* footerText() const { return m_footerText; }
  RunningDelegate* runningDelegate() const { return m_delegate; }
  // The open sheets and dialog (none while closed).
  JobEditorSheet* editor() const { return m_editor; }
  PlanSheet* planSheet() const { return m_plan; }
  HistorySheet* historySheet() const { return m_history; }
  QMessageBox* deleteConfirmation() const { return m_confirm; }

  // The id of the selected row; empty without one.
  QString selectedId() const;
  // The selected job: the listed job whose id is selected.
  std::optional<Job> selectedJob() const;
  // The context menu for the rows with these ids (empty when none of them is listed).
  QMenu* contextMenu(const QSet<QString>& ids, QWidget* parent);

  // What the buttons and menu items do.
  void edit(const Job& job);
  void preview(const Job& job);
  void showHistory(const Job& job);
  void confirmDelete(const Job& job);
  void run(const Job& job);

 private:
  void showState();
  void showFooter();
  void openMenu(const QPoint& at);

  JobsService& m_jobsService;
  ConnectionsStore& m_connections;
  SchedulerAgent& m_scheduler;
  Engine& m_engine;
  JobsListModel* m_model;
  QToolBar* m_toolbar;
  QAction* m_preview;
  QAction* m_run;
  QAction* m_new;
  QStackedWidget* m_pages;
  QWidget* m_empty;
  QTableView* m_table;
  RunningDelegate* m_delegate;
  QWidget* m_footer;
  QLabel* m_footerIcon;
  QLabel* m_footerText;
  QPushButton* m_allow;
  QPointer<JobEditorSheet> m_editor;
  QPointer<PlanSheet> m_plan;
  QPointer<HistorySheet> m_history;
  QPointer<QMessageBox> m_confirm;
  bool m_selectionGoing = false;
};

}  // namespace vfsapp
