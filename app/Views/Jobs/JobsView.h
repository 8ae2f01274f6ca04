// The jobs screen: the saved copy, sync and move jobs in a table with their schedules and last
// runs, the toolbar (Preview, Run Now, New Job), the job editor, preview and history sheets, and
// the scheduler's state under the table. The main window shows it in its detail area while the
// sidebar selects Jobs.
#pragma once

#include <QWidget>

namespace vfsapp {

class AppState;

class JobsView : public QWidget {
  Q_OBJECT

 public:
  explicit JobsView(AppState& state, QWidget* parent = nullptr);

 private:
  AppState& m_state;
};

}  // namespace vfsapp
