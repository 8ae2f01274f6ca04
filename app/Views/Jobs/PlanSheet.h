// The preview of a job: a dry run (asked for by its model) when the sheet opens, shown as the
// counters, the bytes to send and the planned changes ("Comparing…" until the answer, the
// failure in red when there is none). "Run Now" runs the saved job and closes the sheet; closing
// while it compares cancels the dry run.
#pragma once

#include <QDialog>
#include <optional>

#include "Client/CallHandle.h"
#include "Records/Job.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QHBoxLayout;

namespace vfsapp {

class JobsService;
class PlanModel;

class PlanSheet : public QDialog {
  Q_OBJECT

 public:
  PlanSheet(JobsService& jobs, const Job& job, QWidget* parent = nullptr);

  const std::optional<Plan>& plan() const;
  const std::optional<QString>& error() const;
  PlanModel* model() const { return m_model; }
  QTableView* list() const { return m_list; }
  QPushButton* runButton() const { return m_run; }
  QPushButton* closeButton() const { return m_close; }
  QLabel* errorLabel() const { return m_errorText; }
  QLabel* truncationLabel() const { return m_note; }
  // "Already up to date" is shown instead of the list.
  bool showsUpToDate() const;
  // The counters row's texts, in order ("3 to add", …, "1.5 kB to send").
  QStringList counterTexts() const;

 private:
  void showPlan();

  JobsService& m_jobs;
  Job m_job;
  PlanModel* m_model;
  QStackedWidget* m_body;
  QStackedWidget* m_pages;  // the list, or "Already up to date"
  QWidget* m_counters;
  QHBoxLayout* m_countersRow;
  QTableView* m_list;
  QLabel* m_note;
  QLabel* m_errorText;
  QPushButton* m_close;
  QPushButton* m_run;
};

}  // namespace vfsapp
